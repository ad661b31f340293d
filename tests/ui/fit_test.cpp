#include "ui/fit.h"

#include <gtest/gtest.h>

#include <optional>

namespace nivora::ui {
namespace {

struct FitCase {
    int work_w;
    int work_h;
    double scale;
    std::optional<int> frame_w;
    std::optional<int> frame_h;
    Fit want;
};

TEST(FitWindow, SizesAndPlacesForWorkAreaAndScale)
{
    const FitCase cases[] = {
        {1920, 1040, 1.0, {}, {}, {660, 860, 622, 70}},
        {1920, 1032, 1.5, {}, {}, {660, 644, 453, 4}},
        {1366, 728, 1.0, {}, {}, {660, 681, 345, 4}},
        // Taller than the work area: the least height holds, y stays at 0.
        {1280, 680, 1.25, 20, 49, {660, 600, 217, 0}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fit_window(c.work_w, c.work_h, c.scale, WANT_W, WANT_H, MIN_H, c.frame_w, c.frame_h), c.want)
            << c.work_w << "x" << c.work_h << " @" << c.scale;
    }
}

TEST(FitWindow, ScaleNotAboveZeroCountsAsOne)
{
    const Fit one = fit_window(1920, 1040, 1.0);
    EXPECT_EQ(fit_window(1920, 1040, 0.0), one);
    EXPECT_EQ(fit_window(1920, 1040, -2.0), one);
}

TEST(FitWindow, HalvesRoundToEven)
{
    EXPECT_EQ(round_even(58.5), 58);
    EXPECT_EQ(round_even(59.5), 60);
    EXPECT_EQ(round_even(24.0), 24);
    // 39 x 1.5 = 58.5 gives a frame of 58, as the 1.5 case above relies on.
    EXPECT_EQ(frame_overhead(nullptr, 1.5), std::make_pair(24, 58));
    EXPECT_EQ(frame_overhead(nullptr, 0.0), std::make_pair(16, 39));
}

TEST(DialogHeight, CappedByWorkAreaAtScale)
{
    // A 12-column mapping dialog at 1.5 on a 1040-pixel work area.
    EXPECT_EQ(dialog_height(710, 1.5, 1040), 640);
    EXPECT_EQ(dialog_height(300, 1.0, 1040), 300);
    EXPECT_EQ(dialog_height(100, 1.0, 1040), 240);
    // Unreadable values leave the height alone.
    EXPECT_EQ(dialog_height(710, 1.5, 0), 710);
}

}  // namespace
}  // namespace nivora::ui
