// A click's absolute coordinate maps back to the pixel it was meant for,
// whether the system rounds or truncates, on screens of every span.
#include "platform/desktop.h"

#include <gtest/gtest.h>

#include <cmath>

namespace nivora::platform {
namespace {

TEST(AbsoluteMouse, EveryPixelMapsBackToItself)
{
    struct Span {
        int origin;
        int extent;
    };
    // One screen, 150 % and 4K spans, a monitor left of or above the primary.
    const Span spans[] = {{0, 1920}, {0, 1080}, {0, 2880}, {0, 3840}, {-1920, 3840}, {-1440, 2520}, {0, 1}};
    for (const auto& s : spans) {
        SCOPED_TRACE(std::to_string(s.origin) + "+" + std::to_string(s.extent));
        for (int x = s.origin; x < s.origin + s.extent; ++x) {
            const int n = absolute_mouse_coordinate(x, s.origin, s.extent);
            ASSERT_GE(n, 0);
            ASSERT_LE(n, 65535);
            const double exact = static_cast<double>(n) * s.extent / 65536.0;
            ASSERT_EQ(s.origin + static_cast<int>(std::floor(exact)), x) << "truncated";
            ASSERT_EQ(s.origin + static_cast<int>(std::lround(exact)), x) << "rounded";
        }
    }
}

}  // namespace
}  // namespace nivora::platform
