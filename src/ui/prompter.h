#pragma once

#include <QString>

class QWidget;

namespace nivora::ui {

// The message boxes the window shows; tests answer them from a script.
class Prompter {
public:
    virtual ~Prompter() = default;
    virtual bool ask_yes_no(QWidget* parent, const QString& title, const QString& text);
    virtual void warn(QWidget* parent, const QString& title, const QString& text);
    virtual void info(QWidget* parent, const QString& title, const QString& text);
    virtual void error(QWidget* parent, const QString& title, const QString& text);
};

}  // namespace nivora::ui
