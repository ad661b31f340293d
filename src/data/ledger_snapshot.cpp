#include "data/ledger_snapshot.h"

#include <algorithm>

namespace nivora::data {

DailyCount LedgerSnapshot::count_day(std::string_view day) const
{
    DailyCount count;
    for (const OutputRow& row : rows_) {
        const auto& state = row.state;
        if (state && model::is_success(*state) && row.processed_at.starts_with(day)) {
            count.add(*state);
        }
    }
    return count;
}

std::set<model::RowKey> LedgerSnapshot::recorded_keys(long long start_row) const
{
    std::set<model::RowKey> keys;
    for (const OutputRow& row : rows_from(start_row)) {
        if (!row.blank_contact()) {
            keys.insert(row.key());
        }
    }
    return keys;
}

std::map<model::RowKey, int> LedgerSnapshot::record_counts(long long start_row) const
{
    std::map<model::RowKey, int> counts;
    for (const OutputRow& row : rows_from(start_row)) {
        if (!row.blank_contact()) {
            ++counts[row.key()];
        }
    }
    return counts;
}

std::size_t LedgerSnapshot::position(long long row) const
{
    return static_cast<std::size_t>(std::clamp<long long>(row, 0, row_count()));
}

std::span<const OutputRow> LedgerSnapshot::rows_from(long long start_row) const
{
    return std::span(rows_).subspan(position(start_row));
}

std::span<const OutputRow> LedgerSnapshot::rows_before(long long start_row) const
{
    return std::span(rows_).first(position(start_row));
}

bool LedgerSnapshot::holds(const OutputRow& row) const { return std::ranges::find(rows_, row) != rows_.end(); }

bool LedgerSnapshot::holds_send(const model::RowKey& key, std::string_view number) const
{
    return std::ranges::any_of(rows_,
                               [&](const OutputRow& row) { return row.key() == key && row.used_phone == number; });
}

}  // namespace nivora::data
