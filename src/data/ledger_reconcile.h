#pragma once

#include "data/ledger_snapshot.h"

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

// What a batch takes from the output ledger, the one authoritative record of
// what has been done, before its first row: the sends an earlier run could
// not record, the applications of earlier batches, and the not-added rows
// the other ledger lacks.
namespace nivora::data {

using LineSink = std::function<void(const std::string&)>;

// The latest day ("YYYY-MM-DD") each number was applied to from this PC
// before the batch: the ledger's rows before `start_row` and every history
// table in `history_dir`. Unreadable history tables add nothing.
std::map<std::string, std::string> earlier_applications(const LedgerSnapshot& ledger, long long start_row,
                                                        const std::filesystem::path& history_dir);
// Whole days from one "YYYY-MM-DD" day to another; none when either is not a date.
std::optional<int> days_between(std::string_view from, std::string_view to);

// Adds the failed rows from `start_row` on that the not-added ledger lacks to it.
void sync_failed_ledger(const LedgerSnapshot& ledger, long long start_row, FailedWriter& failed);
// Appends the rows kept beside the ledger while it could not be saved.
void recover_pending_rows(const std::filesystem::path& pending, LedgerSnapshot& ledger, OutputWriter& writer,
                          const LineSink& log);
// Records an application the program died during, as possibly sent.
void recover_inflight(const std::filesystem::path& inflight, LedgerSnapshot& ledger, OutputWriter& writer,
                      const LineSink& log);

}  // namespace nivora::data
