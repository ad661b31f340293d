#include "platform/desktop.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace nivora::platform {
namespace {

// Off Windows the native desktop has nothing to drive: it says so instead of
// pretending, and its file and system facts stay true.
TEST(NativeDesktop, OffWindowsReportsNoDesktopAndRealSystemFacts)
{
    auto d = make_native_desktop();
    EXPECT_TRUE(d->top_windows().empty());
    EXPECT_EQ(d->foreground(), 0);
    EXPECT_EQ(d->key_down(VK_F9_CODE), std::nullopt) << "the F9 watch must see that it cannot read keys";
    EXPECT_EQ(d->cursor_pos(), std::nullopt);
    EXPECT_EQ(d->screen_size(), std::nullopt);
    EXPECT_THROW(d->capture({0, 0, 10, 10}), DesktopError);
    EXPECT_THROW(d->left_click({1, 1}), DesktopError);
    EXPECT_THROW(d->type_char(U'1'), DesktopError);

    const OsInfo os = d->os_info();
    EXPECT_EQ(os.name, "Linux");
    EXPECT_FALSE(os.release.empty());

    const test::TempDir dir;
    const std::string path = (dir / u8"输入数据.xlsx").string();
    std::ofstream(path) << "x";
    std::ifstream held(path);
    EXPECT_FALSE(d->is_file_open_elsewhere(path)) << "only Windows has exclusive opens";
    EXPECT_FALSE(d->is_file_open_elsewhere(path + ".missing"));
}

TEST(Geometry, IntersectUniteAndImageBlitClip)
{
    EXPECT_EQ(intersect({0, 0, 10, 10}, {5, 5, 20, 20}), (Rect{5, 5, 10, 10}));
    EXPECT_TRUE(intersect({0, 0, 10, 10}, {20, 20, 30, 30}).empty());
    EXPECT_EQ(unite({0, 0, 10, 10}, {-5, 5, 3, 20}), (Rect{-5, 0, 10, 20}));

    Image canvas(4, 3, {9, 9, 9});
    Image stamp(3, 3, {1, 2, 3});
    canvas.blit(stamp, 2, -1);  // hangs off the right and top edges
    EXPECT_EQ(canvas.at(1, 0), (Rgb{9, 9, 9}));
    EXPECT_EQ(canvas.at(2, 0), (Rgb{1, 2, 3}));
    EXPECT_EQ(canvas.at(3, 1), (Rgb{1, 2, 3}));
    EXPECT_EQ(canvas.at(3, 2), (Rgb{9, 9, 9}));
    canvas.fill({-10, -10, 1, 1}, {0, 0, 0});
    EXPECT_EQ(canvas.at(0, 0), (Rgb{0, 0, 0}));
    EXPECT_EQ(canvas.at(1, 1), (Rgb{9, 9, 9}));
}

}  // namespace
}  // namespace nivora::platform
