#include "ui/temp_done.h"

#include "ui/run_dialog.h"
#include "ui/window_context.h"

namespace nivora::ui {

void TempDoneNotice::show(long long total, long long success, long long failed)
{
    if (total <= 0) {
        return;
    }
    if (dialog_ != nullptr) {
        dialog_->dismiss();
        dialog_ = nullptr;
    }
    auto* d = new RunDialog(&context_.window(), "临时添加数据已完成", "临时添加数据已执行完毕",
                            QString("共 %1 条：成功 %2 条，未成功 %3 条。\n主表没有改动，会继续按原来的进度执行。\n"
                                    "未成功的记录在 data\\未成功添加.xlsx。")
                                .arg(total)
                                .arg(success)
                                .arg(failed));
    dialog_ = d;
    const auto close = [this, d] {
        if (dialog_ == d) {
            dialog_ = nullptr;
        }
        d->dismiss();
    };
    d->add_button("知道了", true, 120, close);
    d->on_close_box(close);
    // The batch goes on while this is open.
    d->stay_behind_wechat();
    d->show_centered_over(context_.window(), 500, 200);
}

}  // namespace nivora::ui
