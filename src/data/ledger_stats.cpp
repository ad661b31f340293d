#include "data/ledger_stats.h"

#include "data/excel_io.h"
#include "model/row.h"
#include "utils/paths.h"
#include "utils/text.h"
#include "validate/rules.h"

#include <cstdio>
#include <map>
#include <numeric>
#include <set>

namespace nivora::data {

namespace fs = std::filesystem;
using model::Status;

namespace {

std::string iso(std::chrono::year_month_day d)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", static_cast<int>(d.year()), static_cast<unsigned>(d.month()),
                  static_cast<unsigned>(d.day()));
    return buf;
}

bool same_number(const std::string& a, const std::string& b)
{
    if (a == b) {
        return true;
    }
    const auto na = validate::normalize_phone(a);
    return na && na == validate::normalize_phone(b);
}

// The number the row tries first: the first of its phone cell, else of its
// other phones. Rows written while validation was off may hold only numbers
// that the rules reject; their first is then the first as written.
std::optional<std::string> first_candidate(const OutputRow& row)
{
    validate::PhonePlan plan = validate::plan_phones(row.phone, row.other_phones);
    if (plan.empty()) {
        plan = validate::plan_phones(row.phone, row.other_phones, false);
    }
    const std::vector<std::string> all = plan.all();
    if (all.empty()) {
        return std::nullopt;
    }
    return all.front();
}

enum class NumberUse { NONE, FIRST, OTHER };

NumberUse number_use(const OutputRow& row)
{
    const std::string used = utils::trim(row.used_phone);
    if (used.empty()) {
        return NumberUse::NONE;
    }
    const auto first = first_candidate(row);
    return first && same_number(used, *first) ? NumberUse::FIRST : NumberUse::OTHER;
}

}  // namespace

std::optional<OutcomeKind> outcome_kind(Status status)
{
    switch (status) {
    case Status::SUCCESS_SENT: return OutcomeKind::SENT;
    case Status::SUCCESS_FRIEND: return OutcomeKind::FRIEND;
    case Status::FAIL_NOTFOUND: return OutcomeKind::NOT_FOUND;
    case Status::FAIL_BADNUM:
    case Status::FAIL_CHECK: return OutcomeKind::BAD_NUMBER;
    case Status::SKIP_DUP:
    case Status::SKIP_NO_PHONE: return OutcomeKind::SKIPPED;
    case Status::FAIL_INTERRUPT:
    case Status::FAIL_OTHER: return OutcomeKind::FAILED;
    case Status::PENDING:
    case Status::CHECKING:
    case Status::SEARCHING:
    case Status::ADDING: return std::nullopt;
    }
    return std::nullopt;
}

long long DayStats::rows() const { return std::accumulate(outcomes.begin(), outcomes.end(), 0LL); }

long long LedgerStats::total(OutcomeKind kind) const
{
    long long n = 0;
    for (const DayStats& d : days) {
        n += d.count(kind);
    }
    return n;
}

long long LedgerStats::rows() const
{
    long long n = 0;
    for (const DayStats& d : days) {
        n += d.rows();
    }
    return n;
}

long long LedgerStats::first_number() const
{
    long long n = 0;
    for (const DayStats& d : days) {
        n += d.first_number;
    }
    return n;
}

long long LedgerStats::second_number() const
{
    long long n = 0;
    for (const DayStats& d : days) {
        n += d.second_number;
    }
    return n;
}

LedgerStats count_outcomes(const std::vector<OutputRow>& rows, std::chrono::year_month_day today, int days)
{
    LedgerStats stats;
    std::map<std::string, std::size_t, std::less<>> by_date;
    const std::chrono::sys_days last{today};
    for (int i = std::max(days, 1) - 1; i >= 0; --i) {
        const std::string date = iso(std::chrono::year_month_day{last - std::chrono::days(i)});
        by_date.emplace(date, stats.days.size());
        stats.days.push_back(DayStats{.date = date});
    }
    for (const OutputRow& row : rows) {
        const auto kind = row.state ? outcome_kind(*row.state) : std::nullopt;
        if (!kind || row.processed_at.size() < 10) {
            continue;
        }
        const auto it = by_date.find(std::string_view(row.processed_at).substr(0, 10));
        if (it == by_date.end()) {
            continue;
        }
        DayStats& day = stats.days[it->second];
        ++day.outcomes[static_cast<std::size_t>(*kind)];
        switch (number_use(row)) {
        case NumberUse::FIRST: ++day.first_number; break;
        case NumberUse::OTHER: ++day.second_number; break;
        case NumberUse::NONE: break;
        }
    }
    return stats;
}

LedgerStats read_ledger_stats(const fs::path& output_ledger, std::chrono::year_month_day today, int days)
{
    std::vector<fs::path> tables{output_ledger};
    const fs::path history_dir = output_ledger.parent_path() / utils::to_path(std::string(HISTORY_DIR));
    // Monthly history tables of every month the window touches.
    const std::chrono::sys_days last{today};
    std::set<std::string> months;
    for (int i = 0; i < std::max(days, 1); ++i) {
        const std::chrono::year_month_day d{last - std::chrono::days(i)};
        months.insert(iso(d).substr(0, 7));
    }
    for (const std::string& month : months) {
        tables.push_back(history_dir / utils::to_path("输出历史_" + month + ".xlsx"));
    }
    std::vector<OutputRow> rows;
    long long unreadable = 0;
    for (const fs::path& table : tables) {
        try {
            auto part = read_output_rows(table);
            rows.insert(rows.end(), std::make_move_iterator(part.begin()), std::make_move_iterator(part.end()));
        } catch (const std::exception&) {
            ++unreadable;
        }
    }
    LedgerStats stats = count_outcomes(rows, today, days);
    stats.unreadable_files = unreadable;
    return stats;
}

}  // namespace nivora::data
