#pragma once

#include "core/model_names.h"
#include "utils/clock.h"

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>

namespace nivora::data {
class FailedWriter;
class OutputWriter;
}  // namespace nivora::data

// What the engine reads back from the output ledger, the one authoritative
// record of what has been done. `start_row` skips the ledger rows that
// predate the batch.
namespace nivora::core {

using LineSink = std::function<void(const std::string&)>;

// The latest day ("YYYY-MM-DD") each number was applied to from this PC
// before the batch: the output ledger's first `start_row` rows and every
// history table in `history_dir`. Unreadable files add nothing.
std::map<std::string, std::string> earlier_applications(const std::filesystem::path& output, long long start_row,
                                                        const std::filesystem::path& history_dir);
// Whole days from one "YYYY-MM-DD" day to another; none when either is not a date.
std::optional<int> days_between(std::string_view from, std::string_view to);

// Rows recorded today with one of the given outcomes; 0 when the ledger cannot be read.
int count_today(const std::filesystem::path& output, std::initializer_list<Status> states, const utils::Clock& clock);
// The contacts with a record; nothing when the ledger cannot be read.
std::optional<std::set<RowKey>> load_recorded_keys(const std::filesystem::path& output, long long start_row);
// Adds the numbers a request went to (or that were friends already) to `used`.
void add_consumed_numbers(const std::filesystem::path& output, long long start_row,
                          std::unordered_set<std::string>& used);
// Adds the failed rows the not-added ledger lacks to it.
void sync_failed_ledger(const std::filesystem::path& output, long long start_row, data::FailedWriter& failed);
// Appends the rows kept beside the ledger while it could not be saved.
void recover_pending_rows(const std::filesystem::path& pending, const std::filesystem::path& output,
                          data::OutputWriter& writer, const LineSink& log);
// Records an application the program died during, as possibly sent.
void recover_inflight(const std::filesystem::path& inflight, const std::filesystem::path& output,
                      data::OutputWriter& writer, const LineSink& log);

}  // namespace nivora::core
