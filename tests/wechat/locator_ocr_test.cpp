// The locator over the real OCR engine on the simulated client's pixels at
// display scales up to 200 %, light and dark: what the product sees, short
// of a real WeChat.

#include "wechat/locator.h"

#include "sim_screens.h"
#include "wechat/ocr.h"

#include <gtest/gtest.h>

#include <tuple>

using namespace nivora;
using namespace nivora::wechat;

namespace {

OcrEngine& engine()
{
    static std::unique_ptr<OcrEngine> e = make_ppocr_engine();
    return *e;
}

}  // namespace

// Display scale and theme.
using ScaleTheme = std::tuple<double, const char*>;
class LocatorOverOcr : public ::testing::TestWithParam<ScaleTheme> {};

TEST_P(LocatorOverOcr, FindsEveryAnchorPlusBoxAndPhone)
{
    const Locator loc;
    simtest::SimWorld world(std::get<0>(GetParam()), std::get<1>(GetParam()));
    const auto screens = world.shoot();
    ASSERT_EQ(screens.size(), 12u);
    for (const auto& s : screens) {
        const auto items = engine().read(s.image);
        for (const auto& f : simtest::check_screen(loc, s, items)) {
            std::string seen;
            for (const auto& i : items) {
                seen += " [" + i.text + "]";
            }
            ADD_FAILURE() << f << "\n  read:" << seen;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Light, LocatorOverOcr,
                         ::testing::Combine(::testing::Values(1.0, 1.25, 1.5, 1.75, 2.0), ::testing::Values("light")),
                         simtest::scale_and_theme_name<::testing::TestParamInfo<ScaleTheme>>);
INSTANTIATE_TEST_SUITE_P(Dark, LocatorOverOcr,
                         ::testing::Combine(::testing::Values(1.0, 1.5, 1.75, 2.0), ::testing::Values("dark")),
                         simtest::scale_and_theme_name<::testing::TestParamInfo<ScaleTheme>>);

TEST(LocatorOverOcr, BlankWindowsHaveNoText)
{
    const Locator loc;
    for (const platform::Rgb c :
         {platform::Rgb{255, 255, 255}, platform::Rgb{0xF5, 0xF5, 0xF5}, platform::Rgb{0x2E, 0x2E, 0x2E}}) {
        const auto items = engine().read(platform::Image(960, 680, c));
        EXPECT_TRUE(items.empty());
        for (const auto key : ANCHOR_KEYS) {
            EXPECT_FALSE(loc.has(items, key)) << key;
        }
    }
}
