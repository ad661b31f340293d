#include "ui/team_card.h"

#include "ui/theme.h"
#include "utils/logger.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <chrono>

namespace nivora::ui {

namespace {

QLabel* card_label(const QString& text, theme::FontSpec font, const char* color)
{
    auto* l = new QLabel(text);
    l->setFont(theme::font(font));
    l->setStyleSheet(QString("color: %1;").arg(color));
    l->setMinimumHeight(20);
    return l;
}

QLineEdit* card_field(const QString& placeholder)
{
    auto* e = new QLineEdit;
    e->setFont(theme::font(theme::BODY));
    e->setFixedHeight(26);
    e->setPlaceholderText(placeholder);
    return e;
}

}  // namespace

TeamCard::TeamCard(std::function<void()> on_change, Tester tester, QWidget* parent)
    : QFrame(parent), on_change_(std::move(on_change)), tester_(std::move(tester))
{
    setObjectName("card");
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(16, 6, 16, 8);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(3);

    auto* head = new QWidget;
    auto* hl = new QHBoxLayout(head);
    hl->setContentsMargins(0, 0, 0, 3);
    hl->setSpacing(8);
    auto* bar = new QFrame;
    bar->setObjectName("titleBar");
    bar->setFixedSize(3, 15);
    hl->addWidget(bar);
    hl->addWidget(card_label("团队查重", theme::SECTION, theme::TEXT));
    hl->addStretch(1);
    grid->addWidget(head, 0, 0, 1, 3);

    grid->addWidget(card_label("数据库地址", theme::BODY, theme::TEXT), 1, 0);
    address_ = card_field("postgresql://用户名@服务器:5432/数据库（密码可放在 PGPASSWORD 或密码文件里）");
    grid->addWidget(address_, 1, 1, 1, 2);
    grid->addWidget(card_label("成员名", theme::BODY, theme::TEXT), 2, 0);
    member_ = card_field("留空 = 电脑名");
    grid->addWidget(member_, 2, 1);
    test_ = new QPushButton("测试连接");
    test_->setFixedSize(88, 26);
    test_->setFont(theme::font(theme::SMALL));
    test_->setCursor(Qt::PointingHandCursor);
    theme::set_role(test_, theme::ROLE_SECONDARY);
    grid->addWidget(test_, 2, 2);
    result_ = card_label(TEAM_HINT, theme::HINT, theme::TEXT_HINT);
    result_->setWordWrap(true);
    grid->addWidget(result_, 3, 0, 1, 3);
    grid->setColumnStretch(1, 1);

    poll_ = new QTimer(this);
    poll_->setInterval(100);
    connect(poll_, &QTimer::timeout, this, [this] { poll_test(); });
    connect(test_, &QPushButton::clicked, this, [this] { test_connection(); });
    for (QLineEdit* e : {address_, member_}) {
        connect(e, &QLineEdit::textEdited, this, [this] {
            if (on_change_) {
                on_change_();
            }
        });
    }
}

TeamCard::~TeamCard()
{
    // A check under way ends within its connect timeout; the window waits for it.
    if (pending_.valid()) {
        pending_.wait();
    }
}

void TeamCard::set_values(const data::Settings& settings)
{
    stored_address_ = settings.team_database;
    address_->setText(QString::fromStdString(data::mask_database_uri(stored_address_)));
    member_->setText(QString::fromStdString(settings.team_member));
}

void TeamCard::read_into(data::Settings& settings) const
{
    const std::string shown = address_->text().trimmed().toStdString();
    settings.team_database = shown == data::mask_database_uri(stored_address_) ? stored_address_ : shown;
    settings.team_member = member_->text().trimmed().toStdString();
}

void TeamCard::test_connection()
{
    if (pending_.valid()) {
        return;
    }
    data::Settings settings;
    read_into(settings);
    result_->setStyleSheet(QString("color: %1;").arg(theme::TEXT_MUTED));
    result_->setText("正在连接……");
    test_->setEnabled(false);
    pending_ = std::async(std::launch::async, [tester = tester_, settings] { return tester(settings); });
    poll_->start();
}

void TeamCard::poll_test()
{
    if (!pending_.valid() || pending_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        return;
    }
    poll_->stop();
    show_result(pending_.get());
}

void TeamCard::show_result(const data::ConnectionCheck& check)
{
    if (!check.ok) {
        // The card shows the Chinese; support reads the database's own words here.
        utils::get_logger().info("测试连接失败：" + data::registry_log_line(check.message, check.detail));
    }
    test_->setEnabled(true);
    result_->setStyleSheet(QString("color: %1;").arg(check.ok ? theme::STATE_RUNNING : theme::STATE_FAILED));
    result_->setText(QString::fromStdString(check.message));
}

}  // namespace nivora::ui
