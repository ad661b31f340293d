#include "ui/message_dialog.h"

#include "ui/theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace nivora::ui {

namespace {

const char* accent(MessageKind kind)
{
    switch (kind) {
    case MessageKind::WARNING: return theme::STATE_PAUSED;
    case MessageKind::FAILURE: return theme::STATE_FAILED;
    case MessageKind::QUESTION:
    case MessageKind::INFO: return theme::PRIMARY;
    }
    return theme::PRIMARY;
}

QPushButton* make_button(QWidget* parent, const QString& text, const char* role)
{
    auto* b = new QPushButton(text, parent);
    b->setFixedSize(96, 32);
    b->setFont(theme::font({13, role == theme::ROLE_PRIMARY}));
    b->setCursor(Qt::PointingHandCursor);
    theme::set_role(b, role);
    return b;
}

}  // namespace

MessageDialog::MessageDialog(QWidget* parent, MessageKind kind, const QString& title, const QString& text)
    : QDialog(parent)
{
    setWindowTitle(title);
    setModal(true);
    setMinimumWidth(380);
    setMaximumWidth(560);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(20, 18, 20, 16);
    col->setSpacing(12);

    auto* head = new QHBoxLayout;
    head->setSpacing(8);
    auto* bar = new QFrame(this);
    bar->setFixedSize(4, 18);
    bar->setStyleSheet(QString("background: %1; border-radius: 2px;").arg(accent(kind)));
    auto* heading = new QLabel(title, this);
    heading->setFont(theme::font(theme::HEADING));
    head->addWidget(bar);
    head->addWidget(heading, 1);
    col->addLayout(head);

    auto* body = new QLabel(text, this);
    body->setObjectName("messageText");
    body->setFont(theme::font(theme::BODY));
    body->setWordWrap(true);
    body->setTextInteractionFlags(Qt::TextSelectableByMouse);
    body->setStyleSheet(QString("color: %1; line-height: 150%;").arg(theme::SECONDARY_TEXT));
    col->addWidget(body);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->setSpacing(10);
    if (kind == MessageKind::QUESTION) {
        auto* no = make_button(this, "否", theme::ROLE_SECONDARY);
        auto* yes = make_button(this, "是", theme::ROLE_PRIMARY);
        connect(no, &QPushButton::clicked, this, &QDialog::reject);
        connect(yes, &QPushButton::clicked, this, &QDialog::accept);
        yes->setDefault(true);
        buttons->addWidget(no);
        buttons->addWidget(yes);
    } else {
        auto* ok = make_button(this, "确定", theme::ROLE_PRIMARY);
        connect(ok, &QPushButton::clicked, this, &QDialog::accept);
        ok->setDefault(true);
        buttons->addWidget(ok);
    }
    col->addLayout(buttons);
}

bool show_message(QWidget* parent, MessageKind kind, const QString& title, const QString& text)
{
    MessageDialog box(parent, kind, title, text);
    return box.exec() == QDialog::Accepted;
}

}  // namespace nivora::ui
