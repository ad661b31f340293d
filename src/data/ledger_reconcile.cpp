#include "data/ledger_reconcile.h"

#include "data/pending.h"
#include "utils/paths.h"
#include "utils/text.h"

#include <algorithm>
#include <chrono>

namespace nivora::data {

namespace {

void note_application(const OutputRow& row, std::map<std::string, std::string>& latest)
{
    if (row.used_phone.empty() || !row.state || !model::applied_to(*row.state, row.maybe_sent)) {
        return;
    }
    const std::string day = row.processed_at.substr(0, 10);
    std::string& known = latest[row.used_phone];
    known = std::max(known, day);
}

std::optional<std::chrono::sys_days> parse_day(std::string_view text)
{
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') {
        return std::nullopt;
    }
    for (const std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
        if (text[i] < '0' || text[i] > '9') {
            return std::nullopt;
        }
    }
    const int y = std::stoi(std::string(text.substr(0, 4)));
    const auto m = static_cast<unsigned>(std::stoi(std::string(text.substr(5, 2))));
    const auto d = static_cast<unsigned>(std::stoi(std::string(text.substr(8, 2))));
    const std::chrono::year_month_day ymd{std::chrono::year{y}, std::chrono::month{m}, std::chrono::day{d}};
    if (!ymd.ok()) {
        return std::nullopt;
    }
    return std::chrono::sys_days(ymd);
}

}  // namespace

std::map<std::string, std::string> earlier_applications(const LedgerSnapshot& ledger, long long start_row,
                                                        const fs::path& history_dir)
{
    std::map<std::string, std::string> latest;
    for (const OutputRow& row : ledger.rows_before(start_row)) {
        note_application(row, latest);
    }
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(history_dir, ec)) {
        const std::string name = utils::path_text(entry.path().filename());
        if (entry.path().extension() != ".xlsx" || name.rfind("~$", 0) == 0) {
            continue;
        }
        try {
            for (const OutputRow& row : read_output_rows(entry.path())) {
                note_application(row, latest);
            }
        } catch (const std::exception&) {
            // A history table that cannot be read adds nothing.
        }
    }
    return latest;
}

std::optional<int> days_between(std::string_view from, std::string_view to)
{
    const auto a = parse_day(from);
    const auto b = parse_day(to);
    if (!a || !b) {
        return std::nullopt;
    }
    return static_cast<int>((*b - *a).count());
}

void sync_failed_ledger(const LedgerSnapshot& ledger, long long start_row, FailedWriter& failed)
{
    std::set<FailedLedgerRow> present;
    for (auto& r : failed.rows()) {
        present.insert(std::move(r));
    }
    bool added = false;
    for (const OutputRow& recorded : ledger.rows_from(start_row)) {
        const auto& state = recorded.state;
        if (!state || !model::is_failure(*state)) {
            continue;
        }
        model::Row row{recorded};
        row.set_state(*state, recorded.reason);
        row.maybe_sent = recorded.maybe_sent;
        if (present.insert(failed_ledger_row(row)).second) {
            failed.add(row);
            added = true;
        }
    }
    if (added) {
        failed.save();
    }
}

void recover_pending_rows(const fs::path& pending_file, LedgerSnapshot& ledger, OutputWriter& writer,
                          const LineSink& log)
{
    int added = 0;
    for (const OutputRow& row : load_pending(pending_file)) {
        if (!ledger.holds(row)) {
            writer.append_recorded(row);
            ledger.add(row);
            ++added;
        }
    }
    // A SaveFailed here ends the run paused; the file stays for the next try.
    writer.flush();
    clear_pending(pending_file);
    if (added > 0) {
        log("上次没保存上的 " + std::to_string(added) + " 条记录已补进输出表");
    }
}

void recover_inflight(const fs::path& inflight, LedgerSnapshot& ledger, OutputWriter& writer, const LineSink& log)
{
    const auto record = load_inflight(inflight);
    if (record && !ledger.holds_send(record->key(), record->number)) {
        model::Row row{*record};
        row.set_state(model::Status::FAIL_OTHER, "程序在发送后意外退出，可能已发送，请人工确认");
        row.maybe_sent = true;
        row.used_phone = record->number;
        ledger.add(writer.append(row));
        // A SaveFailed ends the run paused; the record stays for the next try.
        writer.flush();
        log("上次程序在发送后意外退出：" + row.display_name() + " " + record->number +
            " 已记为「失败-其他」，可能已发送，请人工确认");
    }
    clear_pending(inflight);
}

}  // namespace nivora::data
