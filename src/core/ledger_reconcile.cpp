#include "core/ledger_reconcile.h"

#include "core/pending.h"
#include "data/ledger.h"
#include "utils/paths.h"
#include "utils/text.h"

#include <algorithm>
#include <chrono>

namespace nivora::core {

namespace fs = std::filesystem;

namespace {

bool file_exists(const fs::path& path)
{
    std::error_code ec;
    return fs::exists(path, ec);
}

bool applied_to(const data::OutputRow& row) { return row.state == Status::SUCCESS_SENT || row.maybe_sent; }

void note_application(const data::OutputRow& row, std::map<std::string, std::string>& latest)
{
    const std::string number = utils::trim(row.used_phone);
    if (number.empty() || !applied_to(row)) {
        return;
    }
    const std::string day = utils::trim(row.processed_at).substr(0, 10);
    std::string& known = latest[number];
    known = std::max(known, day);
}

std::optional<std::chrono::sys_days> parse_day(std::string_view text)
{
    int y = 0;
    unsigned m = 0;
    unsigned d = 0;
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') {
        return std::nullopt;
    }
    for (const std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
        if (text[i] < '0' || text[i] > '9') {
            return std::nullopt;
        }
    }
    y = std::stoi(std::string(text.substr(0, 4)));
    m = static_cast<unsigned>(std::stoi(std::string(text.substr(5, 2))));
    d = static_cast<unsigned>(std::stoi(std::string(text.substr(8, 2))));
    const std::chrono::year_month_day ymd{std::chrono::year{y}, std::chrono::month{m}, std::chrono::day{d}};
    if (!ymd.ok()) {
        return std::nullopt;
    }
    return std::chrono::sys_days(ymd);
}

}  // namespace

std::map<std::string, std::string> earlier_applications(const fs::path& output, long long start_row,
                                                        const fs::path& history_dir)
{
    std::map<std::string, std::string> latest;
    try {
        const auto rows = data::read_output_rows(output);
        const auto end =
            static_cast<std::size_t>(std::clamp<long long>(start_row, 0, static_cast<long long>(rows.size())));
        for (std::size_t i = 0; i < end; ++i) {
            note_application(rows[i], latest);
        }
    } catch (const std::exception&) {
        // Reading the ledger never stops a batch.
    }
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(history_dir, ec)) {
        const std::string name = utils::path_text(entry.path().filename());
        if (entry.path().extension() != ".xlsx" || name.rfind("~$", 0) == 0) {
            continue;
        }
        try {
            for (const data::OutputRow& row : data::read_output_rows(entry.path())) {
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

int count_today(const fs::path& output, std::initializer_list<Status> states, const utils::Clock& clock)
{
    try {
        const std::string today = utils::format_date_iso(clock.now());
        int n = 0;
        for (const data::OutputRow& row : data::read_output_rows(output)) {
            const bool wanted = std::any_of(states.begin(), states.end(), [&](Status s) { return row.state == s; });
            if (wanted && row.processed_at.starts_with(today)) {
                ++n;
            }
        }
        return n;
    } catch (const std::exception&) {
        return 0;
    }
}

std::optional<std::set<RowKey>> load_recorded_keys(const fs::path& output, long long start_row)
{
    std::set<RowKey> keys;
    try {
        for (const data::OutputRow& row : data::read_output_rows(output, start_row)) {
            if (!row.blank_contact()) {
                keys.insert(row.key());
            }
        }
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return keys;
}

void add_consumed_numbers(const fs::path& output, long long start_row, std::unordered_set<std::string>& used)
{
    try {
        for (const data::OutputRow& row : data::read_output_rows(output, start_row)) {
            const std::string number = utils::trim(row.used_phone);
            if (number.empty()) {
                continue;
            }
            const bool consumed =
                row.state == Status::SUCCESS_SENT || row.state == Status::SUCCESS_FRIEND || row.maybe_sent;
            if (consumed) {
                used.insert(number);
            }
        }
    } catch (const std::exception&) {
        // Reading the ledger never stops a batch.
    }
}

void sync_failed_ledger(const fs::path& output, long long start_row, data::FailedWriter& failed)
{
    if (!file_exists(output)) {
        return;
    }
    std::set<data::FailedLedgerRow> present;
    bool added = false;
    try {
        for (auto& r : data::read_failed_ledger(failed.path())) {
            present.insert(std::move(r));
        }
        for (const data::OutputRow& recorded : data::read_output_rows(output, start_row)) {
            const auto state = recorded.state;
            if (!state || !is_failure(*state)) {
                continue;
            }
            Row row;
            row.company = recorded.company;
            row.name = recorded.name;
            row.phone = recorded.phone;
            row.other_phones = recorded.other_phones;
            row.remark = recorded.remark;
            row.set_state(*state, recorded.reason);
            row.maybe_sent = recorded.maybe_sent;
            if (present.insert(data::FailedLedgerRow::of(row)).second) {
                failed.add(row);
                added = true;
            }
        }
    } catch (const data::SaveFailed&) {
        throw;
    } catch (const std::exception&) {
        // A ledger that cannot be read adds nothing.
    }
    if (added) {
        failed.save();
    }
}

void recover_pending_rows(const fs::path& pending_file, const fs::path& output, data::OutputWriter& writer,
                          const LineSink& log)
{
    const auto pending = load_pending(pending_file);
    if (pending.empty()) {
        clear_pending(pending_file);
        return;
    }
    std::set<data::OutputRow> present;
    for (auto& row : data::read_output_rows(output)) {
        present.insert(std::move(row));
    }
    int added = 0;
    for (const auto& row : pending) {
        if (present.insert(row).second) {
            writer.append_recorded(row);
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

void recover_inflight(const fs::path& inflight, const fs::path& output, data::OutputWriter& writer, const LineSink& log)
{
    const auto record = load_inflight(inflight);
    if (!record) {
        clear_pending(inflight);
        return;
    }
    const RowKey key = make_row_key(record->company, record->name, record->phone);
    const auto rows = data::read_output_rows(output);
    const bool recorded = std::any_of(rows.begin(), rows.end(), [&](const data::OutputRow& row) {
        return row.key() == key && utils::trim(row.used_phone) == record->number;
    });
    if (!recorded) {
        Row row;
        row.company = record->company;
        row.name = record->name;
        row.phone = record->phone;
        row.other_phones = record->other_phones;
        row.remark = record->remark;
        row.set_state(Status::FAIL_OTHER, "程序在发送后意外退出，可能已发送，请人工确认");
        row.maybe_sent = true;
        row.used_phone = record->number;
        writer.append(row);
        // A SaveFailed ends the run paused; the record stays for the next try.
        writer.flush();
        log("上次程序在发送后意外退出：" + row.display_name() + " " + record->number +
            " 已记为「失败-其他」，可能已发送，请人工确认");
    }
    clear_pending(inflight);
}

}  // namespace nivora::core
