#include "ui/run_dialog.h"

#include "ui/theme.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace nivora::ui {

RunDialog::RunDialog(QWidget* parent, const QString& title, const QString& heading, const QString& body,
                     const QString& hint)
    : QDialog(parent)
{
    setWindowTitle(title);
    setModal(false);
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setAttribute(Qt::WA_DeleteOnClose, false);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(8);
    heading_ = new QLabel(heading);
    heading_->setFont(theme::font(theme::HEADING));
    heading_->setStyleSheet(QString("color: %1;").arg(theme::TEXT));
    column->addWidget(heading_);
    body_ = new QLabel(body);
    body_->setFont(theme::font(theme::BODY));
    body_->setWordWrap(true);
    body_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    body_->setStyleSheet(QString("color: %1;").arg(theme::TEXT));
    body_->setVisible(!body.isEmpty());
    column->addWidget(body_);
    hint_ = new QLabel(hint);
    hint_->setFont(theme::font(theme::HINT));
    hint_->setWordWrap(true);
    hint_->setStyleSheet(QString("color: %1;").arg(theme::TEXT_HINT));
    hint_->setVisible(!hint.isEmpty());
    column->addWidget(hint_);
    content_ = new QVBoxLayout;
    content_->setSpacing(8);
    column->addLayout(content_, 1);
    column->addStretch(0);
    buttons_ = new QHBoxLayout;
    buttons_->setSpacing(10);
    buttons_->addStretch(1);
    column->addLayout(buttons_);
}

QPushButton* RunDialog::add_button(const QString& text, bool primary, int width, std::function<void()> on_click)
{
    auto* b = new QPushButton(text, this);
    b->setFixedSize(width, 32);
    b->setFont(theme::font(theme::BODY));
    b->setCursor(Qt::PointingHandCursor);
    b->setAutoDefault(false);
    theme::set_role(b, primary ? theme::ROLE_PRIMARY : theme::ROLE_SECONDARY);
    connect(b, &QPushButton::clicked, this, [fn = std::move(on_click)] {
        if (fn) {
            fn();
        }
    });
    buttons_->addWidget(b);
    return b;
}

void RunDialog::dismiss()
{
    if (dismissed_) {
        return;
    }
    dismissed_ = true;
    hide();
    deleteLater();
}

bool RunDialog::press(const QString& text)
{
    for (QPushButton* b : findChildren<QPushButton*>()) {
        if (b->text() == text) {
            b->click();
            return true;
        }
    }
    return false;
}

QString RunDialog::heading_text() const { return heading_->text(); }
QString RunDialog::hint_text() const { return hint_->text(); }

void RunDialog::closeEvent(QCloseEvent* event)
{
    event->accept();
    if (!dismissed_) {
        auto fn = close_box_;
        if (fn) {
            fn();
        }
        dismiss();
    }
}

void RunDialog::reject() { close(); }

}  // namespace nivora::ui
