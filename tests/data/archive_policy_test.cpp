#include "data/archive_policy.h"

#include <gtest/gtest.h>

namespace nivora::data {
namespace {

using std::chrono::day;
using std::chrono::month;
using std::chrono::year;
using std::chrono::year_month_day;

constexpr year_month_day TODAY{year(2025), month(3), day(14)};

TEST(ArchivePolicy, DueForManyRowsOrARowOlderThanFourteenDays)
{
    struct Case {
        int count;
        std::optional<year_month_day> oldest;
        bool due;
    } cases[] = {
        {3000, std::nullopt, false},
        {3001, std::nullopt, true},
        {100, year_month_day{year(2025), month(2), day(28)}, false},  // 14 days ago
        {100, year_month_day{year(2025), month(2), day(27)}, true},   // 15 days ago
        {0, TODAY, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(archive_due(c.count, c.oldest, TODAY), c.due) << c.count;
    }
}

TEST(ArchivePolicy, DeclinedOfferKeepsQuietForSevenDays)
{
    struct Case {
        const char* prompt_date;
        bool quiet;
    } cases[] = {
        {"", false},          {"2025-03-14", true},  {"2025-03-08", true},   {"2025-03-07", false},
        {"2025-3-14", false}, {"2025-02-30", false}, {"2025-03-14x", false}, {"not a date", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(archive_offer_quiet(c.prompt_date, TODAY), c.quiet) << c.prompt_date;
    }
}

TEST(ArchivePolicy, TodayIsTheClocksLocalDate)
{
    utils::FakeClock clock(utils::from_local(2025, 3, 14, 23, 59));
    EXPECT_EQ(local_today(clock), TODAY);
}

}  // namespace
}  // namespace nivora::data
