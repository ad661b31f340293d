#include "core/ledger_reconcile.h"

#include "core/pending.h"
#include "data/ledger.h"
#include "utils/text.h"

#include <algorithm>

namespace nivora::core {

namespace fs = std::filesystem;

namespace {

std::string cell(const xlsx::SheetValues& v, std::size_t row, std::size_t column)
{
    return data::cell_text(v.at(row, column));
}

}  // namespace

int count_today(const fs::path& output, std::initializer_list<Status> states, const utils::Clock& clock)
{
    try {
        std::error_code ec;
        if (!fs::exists(output, ec)) {
            return 0;
        }
        const auto values = xlsx::read_values(output);
        const std::string today = utils::format_date_iso(clock.now());
        int n = 0;
        for (std::size_t r = 2; r <= values.rows.size(); ++r) {
            const std::string state = cell(values, r, 6);
            const bool wanted = std::any_of(states.begin(), states.end(), [&](Status s) { return label(s) == state; });
            if (wanted && cell(values, r, 9).starts_with(today)) {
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
        std::error_code ec;
        if (!fs::exists(output, ec)) {
            return keys;
        }
        const auto values = xlsx::read_values(output);
        for (std::size_t r = 2 + static_cast<std::size_t>(std::max(start_row, 0LL)); r <= values.rows.size(); ++r) {
            const std::string company = cell(values, r, 1);
            const std::string name = cell(values, r, 2);
            const std::string phone = cell(values, r, 3);
            if (company.empty() && name.empty() && phone.empty()) {
                continue;
            }
            keys.insert(make_row_key(company, name, phone));
        }
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return keys;
}

void add_consumed_numbers(const fs::path& output, long long start_row, std::unordered_set<std::string>& used)
{
    try {
        std::error_code ec;
        if (!fs::exists(output, ec)) {
            return;
        }
        const auto values = xlsx::read_values(output);
        for (std::size_t r = 2 + static_cast<std::size_t>(std::max(start_row, 0LL)); r <= values.rows.size(); ++r) {
            const std::string state = utils::trim(cell(values, r, 6));
            const std::string reason = cell(values, r, 7);
            const std::string number = utils::trim(cell(values, r, 8));
            if (number.empty()) {
                continue;
            }
            const bool consumed =
                state == label(Status::SUCCESS_SENT) || state == label(Status::SUCCESS_FRIEND) ||
                (state == label(Status::FAIL_OTHER) && reason.find("可能已发送") != std::string::npos);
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
    std::error_code ec;
    if (!fs::exists(output, ec)) {
        return;
    }
    std::set<data::FailedRow> present;
    bool added = false;
    try {
        for (auto& r : data::read_failed_rows(failed.path())) {
            present.insert(std::move(r));
        }
        const auto values = xlsx::read_values(output);
        for (std::size_t r = 2 + static_cast<std::size_t>(std::max(start_row, 0LL)); r <= values.rows.size(); ++r) {
            const auto state = status_from_label(cell(values, r, 6));
            if (!state || !is_failure(*state)) {
                continue;
            }
            Row row;
            row.company = cell(values, r, 1);
            row.name = cell(values, r, 2);
            row.phone = cell(values, r, 3);
            row.other_phones = cell(values, r, 4);
            row.remark = cell(values, r, 5);
            row.set_state(*state, cell(values, r, 7));
            const data::FailedRow form = {row.company, row.name, row.phone, row.other_phones, data::failed_remark(row)};
            if (present.insert(form).second) {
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
    std::error_code ec;
    if (fs::exists(output, ec)) {
        const auto values = xlsx::read_values(output);
        for (std::size_t r = 2; r <= values.rows.size(); ++r) {
            data::OutputRow row;
            for (std::size_t c = 1; c <= 9; ++c) {
                row[c - 1] = cell(values, r, c);
            }
            present.insert(std::move(row));
        }
    }
    int added = 0;
    for (const auto& row : pending) {
        if (present.insert(row).second) {
            writer.append_texts(row);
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
    bool recorded = false;
    std::error_code ec;
    if (fs::exists(output, ec)) {
        const auto values = xlsx::read_values(output);
        for (std::size_t r = 2; r <= values.rows.size() && !recorded; ++r) {
            recorded = make_row_key(cell(values, r, 1), cell(values, r, 2), cell(values, r, 3)) == key &&
                       utils::trim(cell(values, r, 8)) == record->number;
        }
    }
    if (!recorded) {
        Row row;
        row.company = record->company;
        row.name = record->name;
        row.phone = record->phone;
        row.other_phones = record->other_phones;
        row.remark = record->remark;
        row.set_state(Status::FAIL_OTHER, "程序在发送后意外退出，可能已发送，请人工确认");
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
