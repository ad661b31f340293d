#include "ui/prompter.h"

#include "ui/message_dialog.h"

namespace nivora::ui {

bool Prompter::ask_yes_no(QWidget* parent, const QString& title, const QString& text)
{
    return show_message(parent, MessageKind::QUESTION, title, text);
}

void Prompter::warn(QWidget* parent, const QString& title, const QString& text)
{
    show_message(parent, MessageKind::WARNING, title, text);
}

void Prompter::info(QWidget* parent, const QString& title, const QString& text)
{
    show_message(parent, MessageKind::INFO, title, text);
}

void Prompter::error(QWidget* parent, const QString& title, const QString& text)
{
    show_message(parent, MessageKind::FAILURE, title, text);
}

}  // namespace nivora::ui
