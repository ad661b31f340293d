#include "ui/help_dialog.h"

#include "ui/run_control.h"
#include "ui/run_dialog.h"
#include "ui/text.h"
#include "ui/theme.h"
#include "ui/usage_help.h"
#include "ui/window_context.h"
#include "utils/paths.h"

#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace nivora::ui {

namespace {

constexpr int HELP_W = 620;
constexpr int HELP_H = 680;

QLabel* help_label(const QString& text, theme::FontSpec font, const char* color)
{
    auto* l = new QLabel(text);
    l->setFont(theme::font(font));
    l->setWordWrap(true);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    l->setStyleSheet(QString("color: %1;").arg(color));
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

// The usage help in a scrolling card: it is longer than most screens allow.
QScrollArea* usage_area()
{
    auto* text = help_label(usage_help_html(to_qstring(utils::path_text(utils::app_dir()))), theme::BODY, theme::TEXT);
    text->setObjectName("usageHelp");
    text->setTextFormat(Qt::RichText);
    text->setContentsMargins(12, 2, 12, 10);
    auto* area = new QScrollArea;
    area->setObjectName("usageArea");
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setFrameShape(QFrame::StyledPanel);
    area->setWidget(text);
    return area;
}

}  // namespace

void HelpDialog::show()
{
    if (dialog_ != nullptr) {
        dialog_->raise();
        return;
    }
    const AppDeps& deps = context_.deps();
    auto* d = new RunDialog(&context_.window(), "帮助", "使用说明", {});
    dialog_ = d;
    d->content()->addWidget(usage_area(), 1);
    d->content()->addSpacing(4);
    d->content()->addWidget(help_label(SELF_CHECK_HEADING, theme::SECTION, theme::TEXT));
    check_text_ = help_label(SELF_CHECK_TEXT, theme::BODY, theme::TEXT);
    d->content()->addWidget(check_text_);
    if (!deps.self_check) {
        d->content()->addWidget(help_label("这个版本没有带环境自检。", theme::HINT, theme::TEXT_HINT));
    }
    const auto close = [this, d] {
        dialog_ = nullptr;
        check_text_ = nullptr;
        d->dismiss();
    };
    QPushButton* check = d->add_button("环境自检", true, 120, {});
    check->setEnabled(static_cast<bool>(deps.self_check) && run_.state() == UiState::IDLE);
    QPointer<QLabel> report_label(check_text_);
    QObject::connect(check, &QPushButton::clicked, d, [this, report_label, check] {
        check->setEnabled(false);
        report_label->setText("正在自检，请稍候…");
        QCoreApplication::processEvents();
        std::string report;
        try {
            report = context_.deps().self_check();
        } catch (const std::exception& e) {
            report = std::string("自检没能完成：") + e.what();
        }
        if (report_label) {
            report_label->setText(to_qstring(report));
            check->setEnabled(true);
        }
    });
    d->add_button("打开数据文件夹", false, 130, [this] { context_.open_file(utils::data_dir()); });
    d->add_button("打开日志文件夹", false, 130, [this] { context_.open_file(utils::logs_dir()); });
    d->add_button("关闭", false, 90, close);
    d->on_close_box(close);
    d->show_centered_over(context_.window(), HELP_W,
                          dialog_height_on_screen(context_.window(), context_.system(), HELP_H));
}

}  // namespace nivora::ui
