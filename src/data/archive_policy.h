#pragma once

#include "utils/clock.h"

#include <chrono>
#include <optional>
#include <string>

// When the output ledger's old rows go to the history tables: the ledger
// keeps the last 15 days and at most 3000 rows; it calls for archiving once it
// holds more rows or a row older than 14 days, and a declined offer keeps
// quiet for 7 days.
namespace nivora::data {

inline constexpr int ARCHIVE_KEEP_DAYS = 15;
inline constexpr int ARCHIVE_KEEP_ROWS = 3000;
inline constexpr int ARCHIVE_OLD_ROW_DAYS = 14;
inline constexpr int ARCHIVE_QUIET_DAYS = 7;

// Whether a ledger of `count` rows whose oldest row is from `oldest` calls
// for archiving on `today`.
bool archive_due(int count, std::optional<std::chrono::year_month_day> oldest, std::chrono::year_month_day today);

// Whether an offer declined on `prompt_date` ("YYYY-MM-DD"; empty or broken
// when none) still keeps quiet on `today`.
bool archive_offer_quiet(const std::string& prompt_date, std::chrono::year_month_day today);

// The clock's date in local time.
std::chrono::year_month_day local_today(const utils::Clock& clock);

}  // namespace nivora::data
