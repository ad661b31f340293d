#include "ui/prompter.h"

#include <QMessageBox>
#include <QPushButton>

namespace nivora::ui {

bool Prompter::ask_yes_no(QWidget* parent, const QString& title, const QString& text)
{
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No, parent);
    box.button(QMessageBox::Yes)->setText("是");
    box.button(QMessageBox::No)->setText("否");
    return box.exec() == QMessageBox::Yes;
}

void Prompter::warn(QWidget* parent, const QString& title, const QString& text)
{
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok, parent);
    box.button(QMessageBox::Ok)->setText("确定");
    box.exec();
}

void Prompter::info(QWidget* parent, const QString& title, const QString& text)
{
    QMessageBox box(QMessageBox::Information, title, text, QMessageBox::Ok, parent);
    box.button(QMessageBox::Ok)->setText("确定");
    box.exec();
}

void Prompter::error(QWidget* parent, const QString& title, const QString& text)
{
    QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok, parent);
    box.button(QMessageBox::Ok)->setText("确定");
    box.exec();
}

}  // namespace nivora::ui
