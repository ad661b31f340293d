#pragma once

#include "data/excel_io.h"

#include <filesystem>
#include <vector>

// A retry of the passing failures of a round: they go back into the input
// table, and out of the not-added ledger, where every other row stays.
namespace nivora::data {

// Replaces the input table's rows with `records` and drops their rows from
// the not-added ledger. Raises what the table reads and writes raise.
void write_back_for_retry(const std::filesystem::path& input, const std::filesystem::path& failed,
                          const std::vector<InputRecord>& records);

namespace detail {

// Whether a not-added ledger row is one of `records`: the same company, name
// and phones, and a remark that starts with the record's remark and the
// not-added mark (any remark when the record has none).
bool is_retry_row(const FailedRow& row, const std::vector<InputRecord>& records);

}  // namespace detail

}  // namespace nivora::data
