#pragma once

#include "data/ledger.h"

#include <array>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What the ledgers say about the last days: outcomes per day and, of the rows
// that reached someone, how often a row needed a number other than its first.
namespace nivora::data {

enum class OutcomeKind { SENT, FRIEND, NOT_FOUND, BAD_NUMBER, SKIPPED, FAILED };
inline constexpr int OUTCOME_KINDS = 6;

// A status's kind; none for the statuses of rows still under way.
std::optional<OutcomeKind> outcome_kind(model::Status status);

struct DayStats {
    std::string date;  // "YYYY-MM-DD"
    std::array<long long, OUTCOME_KINDS> outcomes{};
    // Rows that used a number (the ledger's "实际使用号码" is filled: a request
    // went out or the person was a friend already), split by whether it was
    // the row's first candidate. Rows that used none are in neither.
    long long first_number = 0;
    long long second_number = 0;

    long long count(OutcomeKind kind) const { return outcomes[static_cast<std::size_t>(kind)]; }
    long long rows() const;
};

struct LedgerStats {
    std::vector<DayStats> days;  // oldest first, one per calendar day, empty days included
    long long unreadable_files = 0;

    long long total(OutcomeKind kind) const;
    long long rows() const;
    long long first_number() const;
    long long second_number() const;
    long long used_number() const { return first_number() + second_number(); }
};

// Counts rows of the `days` calendar days ending with `today` (local dates).
LedgerStats count_outcomes(const std::vector<OutputRow>& rows, std::chrono::year_month_day today, int days = 30);

// The output ledger and the monthly history tables beside it. Each table is
// read whole into memory and parsed there, so Excel and the running batch
// keep their files. A table that cannot be read is counted in `unreadable_files`.
LedgerStats read_ledger_stats(const std::filesystem::path& output_ledger, std::chrono::year_month_day today,
                              int days = 30);

}  // namespace nivora::data
