#pragma once

#include "data/daily_count.h"
#include "data/ledger.h"

#include <map>
#include <set>
#include <span>
#include <string_view>
#include <vector>

namespace nivora::data {

// The output ledger as a batch finds it when it starts: read once, then asked
// everything the batch needs to know before its first row. `start_row` is the
// number of ledger rows that predate the batch.
class LedgerSnapshot {
public:
    LedgerSnapshot() = default;
    explicit LedgerSnapshot(std::vector<OutputRow> rows) : rows_(std::move(rows)) {}

    // Data rows below the header: where a new batch's rows begin.
    long long row_count() const { return static_cast<long long>(rows_.size()); }
    // Rows of the day ("YYYY-MM-DD") that succeeded, and those that were sent.
    DailyCount count_day(std::string_view day) const;
    // The contacts recorded from `start_row` on, and how many rows each has.
    std::set<model::RowKey> recorded_keys(long long start_row) const;
    std::map<model::RowKey, int> record_counts(long long start_row) const;
    // The batch's own rows (from `start_row` on), and those before it, in ledger order.
    std::span<const OutputRow> rows_from(long long start_row) const;
    std::span<const OutputRow> rows_before(long long start_row) const;
    bool holds(const OutputRow& row) const;
    // Whether the ledger records the contact with this number used.
    bool holds_send(const model::RowKey& key, std::string_view number) const;

    // A row the ledger took after it was read (a send recovered from an earlier run).
    void add(OutputRow row) { rows_.push_back(std::move(row)); }

private:
    std::size_t position(long long row) const;

    std::vector<OutputRow> rows_;
};

}  // namespace nivora::data
