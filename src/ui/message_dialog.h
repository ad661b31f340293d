#pragma once

#include <QDialog>
#include <QString>

// The program's own message box: a heading with a coloured bar, the text and
// flat buttons in the theme's colours, without the stock icons.
namespace nivora::ui {

enum class MessageKind { QUESTION, INFO, WARNING, FAILURE };

class MessageDialog : public QDialog {
public:
    // A question has "是" (the default) and "否"; the others one "确定".
    MessageDialog(QWidget* parent, MessageKind kind, const QString& title, const QString& text);
};

// Shows the box and waits; true when the user answered "是" (or "确定").
bool show_message(QWidget* parent, MessageKind kind, const QString& title, const QString& text);

}  // namespace nivora::ui
