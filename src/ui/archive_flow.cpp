#include "ui/archive_flow.h"

#include "data/archive_policy.h"
#include "data/ledger.h"
#include "model/checkpoint.h"
#include "ui/run_dialog.h"
#include "ui/text.h"
#include "ui/window_context.h"
#include "utils/error_text.h"
#include "utils/logger.h"
#include "utils/paths.h"

#include <chrono>

namespace nivora::ui {

namespace fs = std::filesystem;

void ArchiveFlow::check_output_ledger()
{
    try {
        if (auto c = model::load(utils::checkpoint_path()); c && !c->finished()) {
            return;
        }
    } catch (const std::exception&) {
        // An unreadable checkpoint counts as none.
    }
    const fs::path output = data::in_data_folder(data::OUTPUT_NAME);
    int count = 0;
    std::optional<std::chrono::year_month_day> oldest;
    try {
        count = data::count_output_rows(output);
        oldest = data::output_oldest_date(output);
    } catch (const std::exception& e) {
        utils::get_logger().error(std::string("检查输出表历史失败：") + e.what());
        return;
    }
    const auto today = data::local_today(context_.clock());
    if (!data::archive_due(count, oldest, today)) {
        return;
    }
    if (context_.settings().auto_archive) {
        archive(true);
        return;
    }
    if (data::archive_offer_quiet(context_.settings().archive_prompt_date, today)) {
        return;
    }
    offer(count);
}

void ArchiveFlow::offer(int count)
{
    if (dialog_ != nullptr) {
        return;
    }
    auto* d = new RunDialog(&context_.window(), "输出表记录较多", "输出表记录较多",
                            QString("输出表已有 %1 条记录，记录越多保存越慢。\n建议先备份旧记录，再清理。\n\n"
                                    "清理后只保留最近 15 天、最多 3000 条；今天的记录不会删。\n"
                                    "旧记录会保存到 data\\历史数据\\输出历史_年月.xlsx。")
                                .arg(count));
    dialog_ = d;
    const auto later = [this, d] {
        dialog_ = nullptr;
        d->dismiss();
        context_.settings().archive_prompt_date = utils::format_date_iso(context_.clock().now());
        context_.save_settings_quietly();
        context_.set_action("已暂不清理，7 天内不再提醒");
    };
    d->add_button("备份并清理", true, 140, [this, d] {
        dialog_ = nullptr;
        d->dismiss();
        context_.settings().auto_archive = true;
        context_.settings().archive_prompt_date.clear();
        context_.save_settings_quietly();
        archive(false);
    });
    d->add_button("暂不清理", false, 140, later);
    d->on_close_box(later);
    d->show_centered_over(context_.window(), 540, 226);
}

void ArchiveFlow::archive(bool automatic)
{
    const fs::path output = data::in_data_folder(data::OUTPUT_NAME);
    const fs::path history = data::in_data_folder(data::HISTORY_DIR);
    data::ArchiveResult result;
    try {
        result =
            data::archive_old_rows(output, history, data::ARCHIVE_KEEP_DAYS, data::ARCHIVE_KEEP_ROWS, context_.clock());
    } catch (const data::SaveFailed& e) {
        std::string message = std::string("清理失败：") + e.what();
        if (e.cause() == data::SaveCause::HELD_OPEN) {
            message += "\n\n请先关闭 data\\历史数据 里的历史表和输出表，再重新打开程序清理。";
        }
        utils::get_logger().error(message);
        context_.prompter().error(&context_.window(), automatic ? "自动清理失败" : "清理失败", to_qstring(message));
        return;
    } catch (const std::exception& e) {
        utils::get_logger().error("清理旧记录失败：" + utils::describe_error(e));
        context_.prompter().error(&context_.window(), "清理失败", QString("清理旧记录失败：\n") + e.what());
        return;
    }
    if (result.moved <= 0) {
        return;
    }
    const std::string where = result.history ? "data\\历史数据\\" + utils::path_text(result.history->filename())
                                             : std::string("data\\历史数据");
    const std::string n = std::to_string(result.moved);
    context_.set_action(to_qstring("已归档 " + n + " 条旧记录到 " + where + "（保留最近 15 天 / 最多 3000 条）"));
    utils::get_logger().info("已归档 " + n + " 条旧记录到 " + where);
}

}  // namespace nivora::ui
