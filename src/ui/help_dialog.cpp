#include "ui/help_dialog.h"

#include "ui/run_control.h"
#include "ui/run_dialog.h"
#include "ui/text.h"
#include "ui/window_context.h"
#include "utils/paths.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

namespace nivora::ui {

void HelpDialog::show()
{
    if (dialog_ != nullptr) {
        dialog_->raise();
        return;
    }
    const AppDeps& deps = context_.deps();
    auto* d =
        new RunDialog(&context_.window(), "帮助", "遇到问题？先做一次环境自检",
                      "自检会看看本机能不能正常操作微信：\n微信是否打开并登录、窗口能否找到、屏幕能否识别。\n"
                      "结果写在 logs 文件夹的「自检结果.txt」里；\n联系客服时，把这个文件和当天的日志一起发过去。",
                      deps.self_check ? QString() : QString("这个版本没有带环境自检。"));
    dialog_ = d;
    const auto close = [this, d] {
        dialog_ = nullptr;
        d->dismiss();
    };
    QPushButton* check = d->add_button("环境自检", true, 120, {});
    check->setEnabled(static_cast<bool>(deps.self_check) && run_.state() == UiState::IDLE);
    QPointer<RunDialog> guard(d);
    QObject::connect(check, &QPushButton::clicked, d, [this, guard, check] {
        check->setEnabled(false);
        guard->body_label()->setText("正在自检，请稍候…");
        QCoreApplication::processEvents();
        std::string report;
        try {
            report = context_.deps().self_check();
        } catch (const std::exception& e) {
            report = std::string("自检没能完成：") + e.what();
        }
        if (guard) {
            guard->body_label()->setText(to_qstring(report));
            check->setEnabled(true);
        }
    });
    d->add_button("打开日志文件夹", false, 140, [this] { context_.open_file(utils::logs_dir()); });
    d->add_button("关闭", false, 90, close);
    d->on_close_box(close);
    d->show_centered_over(context_.window(), 520, 300);
}

}  // namespace nivora::ui
