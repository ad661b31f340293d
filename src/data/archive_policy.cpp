#include "data/archive_policy.h"

#include <cstdio>
#include <ctime>

namespace nivora::data {

namespace {

std::chrono::sys_days to_days(std::chrono::year_month_day d) { return std::chrono::sys_days(d); }

std::optional<std::chrono::year_month_day> parse_iso_date(const std::string& text)
{
    int y = 0;
    unsigned m = 0;
    unsigned d = 0;
    char tail = 0;
    if (text.size() != 10 || std::sscanf(text.c_str(), "%4d-%2u-%2u%c", &y, &m, &d, &tail) != 3) {
        return std::nullopt;
    }
    const std::chrono::year_month_day date{std::chrono::year(y), std::chrono::month(m), std::chrono::day(d)};
    if (!date.ok()) {
        return std::nullopt;
    }
    return date;
}

}  // namespace

bool archive_due(int count, std::optional<std::chrono::year_month_day> oldest, std::chrono::year_month_day today)
{
    const bool old_rows = oldest && to_days(*oldest) < to_days(today) - std::chrono::days(ARCHIVE_OLD_ROW_DAYS);
    return count > ARCHIVE_KEEP_ROWS || old_rows;
}

bool archive_offer_quiet(const std::string& prompt_date, std::chrono::year_month_day today)
{
    const auto prompted = parse_iso_date(prompt_date);
    return prompted && to_days(today) - to_days(*prompted) < std::chrono::days(ARCHIVE_QUIET_DAYS);
}

std::chrono::year_month_day local_today(const utils::Clock& clock)
{
    const std::tm t = utils::local_tm(clock.now());
    return std::chrono::year_month_day{std::chrono::year(t.tm_year + 1900),
                                       std::chrono::month(static_cast<unsigned>(t.tm_mon + 1)),
                                       std::chrono::day(static_cast<unsigned>(t.tm_mday))};
}

}  // namespace nivora::data
