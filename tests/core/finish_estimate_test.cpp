#include "core/finish_estimate.h"

#include <gtest/gtest.h>

namespace nivora::core {
namespace {

TEST(FinishEstimate, FromTheIntervalUntilMeasuredThenFromThePace)
{
    const struct {
        const char* what;
        BatchProgress progress;
        PaceSample pace;
        double want_seconds;
        bool want_limit;
    } cases[] = {
        {"no pace yet: interval middle plus a contact's cost", {.done = 0, .total = 10}, {}, 10 * (60 + 20.0), false},
        {"one row is not yet a pace", {.done = 1, .total = 10}, {.seconds = 5, .rows = 1}, 9 * 80.0, false},
        {"measured pace", {.done = 4, .total = 10}, {.seconds = 300, .rows = 3}, 6 * 100.0, false},
        {"the limit comes first", {.daily_limit = 20, .done = 0, .sent_today = 17, .total = 100}, {}, 3 * 80.0, true},
        {"the limit is farther than the end",
         {.daily_limit = 50, .done = 8, .sent_today = 1, .total = 10},
         {},
         160,
         false},
    };
    for (const auto& c : cases) {
        const auto e = estimate_finish(c.progress, c.pace, 90, 30);  // bounds given either way round
        ASSERT_TRUE(e.has_value()) << c.what;
        EXPECT_DOUBLE_EQ(e->seconds_left, c.want_seconds) << c.what;
        EXPECT_EQ(e->stops_at_limit, c.want_limit) << c.what;
    }
}

TEST(FinishEstimate, NothingLeftHasNoEnd)
{
    EXPECT_FALSE(estimate_finish({.done = 5, .total = 5}, {}, 5, 5));
    EXPECT_FALSE(estimate_finish({}, {}, 5, 5));
    // At the limit already: the end is now.
    const auto at_limit = estimate_finish({.daily_limit = 3, .done = 1, .sent_today = 3, .total = 5}, {}, 5, 5);
    ASSERT_TRUE(at_limit);
    EXPECT_EQ(at_limit->seconds_left, 0);
    EXPECT_TRUE(at_limit->stops_at_limit);
}

}  // namespace
}  // namespace nivora::core
