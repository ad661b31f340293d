#include "wechat/window.h"

#include "sim/sim_desktop.h"
#include "utils/clock.h"

#include <gtest/gtest.h>

namespace nivora::wechat {
namespace {

using platform::Rect;
using sim::Program;
using sim::SimDesktop;
using sim::WindowSpec;

const char* const WECHAT_EXE = "C:\\Program Files\\Tencent\\Weixin\\Weixin.exe";

class WindowTest : public testing::Test {
protected:
    utils::FakeClock clock{utils::from_local(2024, 5, 6, 9)};
    SimDesktop sim{clock};
    WindowControl win{sim, clock};
    std::shared_ptr<Program> wechat = sim.add_program(WECHAT_EXE);
    std::shared_ptr<Program> browser = sim.add_program("C:\\Program Files\\Browser\\browser.exe");

    WindowId wechat_window(const std::string& title, Rect r, WindowSpec spec = {})
    {
        spec.title = title;
        spec.rect = r;
        return sim.create_window(*wechat, spec);
    }
};

TEST(ImageName, TakesTheFileNameLowerCased)
{
    EXPECT_EQ(image_name(WECHAT_EXE), "weixin.exe");
    EXPECT_EQ(image_name("Z:\\opt\\WeChat\\WEIXIN.EXE"), "weixin.exe");
    EXPECT_EQ(image_name("weixin.exe"), "weixin.exe");
    EXPECT_EQ(image_name(""), "");
    EXPECT_EQ(image_name("C:\\程序\\微信.EXE"), "微信.exe") << "only ASCII letters change case";
}

TEST_F(WindowTest, FindMainPicksTheLargerOfTwoMainWindows)
{
    wechat_window("微信", {0, 0, 400, 400});
    const WindowId big = wechat_window("微信", {100, 100, 1000, 800});
    wechat_window("Weixin", {0, 0, 1200, 900});  // the client's second window: other title
    const auto found = win.find_main();
    ASSERT_TRUE(found);
    EXPECT_EQ(found->hwnd, big);
    EXPECT_EQ(found->size(), (std::pair{900, 700}));
}

struct WhichWeChatCase {
    const char* name;
    std::vector<std::pair<std::string, bool>> first;   // title, visible: windows of the first WeChat
    std::vector<std::pair<std::string, bool>> second;  // of a second WeChat (another account)
    bool found;
    MainAbsence why;
};

class WhichWeChat : public WindowTest, public testing::WithParamInterface<WhichWeChatCase> {};

TEST_P(WhichWeChat, TheMainWindowIsFoundOnlyWhenItIsTheOneThere)
{
    const auto open = [&](Program& program, const std::vector<std::pair<std::string, bool>>& windows, int offset) {
        for (const auto& [title, visible] : windows) {
            sim.create_window(
                program, {.title = title, .rect = {offset, offset, offset + 900, offset + 700}, .visible = visible});
        }
    };
    const auto second = sim.add_program(WECHAT_EXE);
    open(*wechat, GetParam().first, 0);
    open(*second, GetParam().second, 100);
    EXPECT_EQ(win.find_main().has_value(), GetParam().found);
    if (!GetParam().found) {
        EXPECT_EQ(win.why_no_main(), GetParam().why);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WhichWeChat,
    testing::Values(
        WhichWeChatCase{"Chinese", {{"微信", true}}, {}, true, MainAbsence::NOT_OPEN},
        WhichWeChatCase{"English", {{"Weixin", true}}, {}, true, MainAbsence::NOT_OPEN},
        WhichWeChatCase{"NotOpen", {}, {}, false, MainAbsence::NOT_OPEN},
        WhichWeChatCase{"InTheTray", {{"微信", false}, {"Weixin", false}}, {}, false, MainAbsence::IN_TRAY},
        WhichWeChatCase{"TwoAccounts", {{"微信", true}}, {{"微信", true}}, false, MainAbsence::SEVERAL},
        WhichWeChatCase{
            "OneAccountShownOneInTheTray", {{"微信", true}}, {{"微信", false}}, true, MainAbsence::NOT_OPEN}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AbsenceWords, TellTheTrayAndTheAccountsApart)
{
    EXPECT_EQ(absence_words(MainAbsence::IN_TRAY), "微信在右下角托盘里，请点开它的主窗口");
    EXPECT_EQ(absence_words(MainAbsence::NOT_OPEN), "没找到微信主窗口，请先打开并登录微信");
    EXPECT_NE(absence_words(MainAbsence::SEVERAL).find("不止一个微信"), std::string::npos);
}

TEST_F(WindowTest, AWindowMinimisedFromMaximisedIsMeasuredFillingItsMonitor)
{
    const WindowId main = wechat_window("微信", {200, 100, 1160, 780});
    sim.maximize(main);
    sim.minimize(main);
    const auto found = win.find_main();
    ASSERT_TRUE(found);
    EXPECT_EQ(found->rect, (Rect{0, 0, 1920, 1040})) << "the work area, not the stale normal rectangle";
}

TEST_F(WindowTest, WeChatAboveOurIntegrityLevelIsTold)
{
    const WindowId main = wechat_window("微信", {0, 0, 900, 700});
    EXPECT_FALSE(win.wechat_elevated(main));
    wechat->set_integrity(platform::INTEGRITY_HIGH);
    EXPECT_TRUE(win.wechat_elevated(main));
    sim.set_own_integrity(platform::INTEGRITY_HIGH);
    EXPECT_FALSE(win.wechat_elevated(main)) << "both as administrator is fine";
}

TEST_F(WindowTest, EqualAreasKeepTheFirstInZOrder)
{
    const WindowId lower = wechat_window("微信", {0, 0, 500, 500});
    const WindowId upper = wechat_window("微信", {50, 50, 550, 550});
    EXPECT_EQ(win.find_main()->hwnd, upper);
    sim.bring_to_top(lower);
    EXPECT_EQ(win.find_main()->hwnd, lower);
}

TEST_F(WindowTest, AWindowTitledLikeWeChatInAnotherProgramIsNeverFound)
{
    sim.create_window(*browser, {.title = "微信", .rect = {0, 0, 1600, 1000}});
    EXPECT_FALSE(win.find_main());
    const WindowId real = wechat_window("微信", {0, 0, 800, 600});
    EXPECT_EQ(win.find_main()->hwnd, real) << "the larger browser window does not win";
}

TEST_F(WindowTest, TitleMustMatchExactlyAndWindowMustBeVisible)
{
    wechat_window("微信 ", {0, 0, 800, 600});
    wechat_window("微信", {0, 0, 800, 600}, {.visible = false});
    EXPECT_FALSE(win.find_main());
}

TEST_F(WindowTest, OnlyWindowsWithTheRightTitleAndSizeCostAProcessQuery)
{
    for (int i = 0; i < 20; ++i) {
        sim.create_window(*browser, {.title = "标签页 " + std::to_string(i), .rect = {0, 0, 800, 600}});
    }
    sim.create_window(*browser, {.title = "微信", .rect = {0, 0, 100, 100}});
    wechat_window("微信", {0, 0, 800, 600}, {.visible = false});
    const WindowId main = wechat_window("微信", {0, 0, 800, 600});
    EXPECT_EQ(win.find_main()->hwnd, main);
    EXPECT_EQ(sim.process_image_calls(), 1);
}

TEST_F(WindowTest, LeastSizesAreInclusive)
{
    struct Case {
        Rect rect;
        bool found;
    };
    const Case cases[] = {
        {{0, 0, 299, 600}, false},
        {{0, 0, 600, 299}, false},
        {{0, 0, 300, 300}, true},
    };
    for (const Case& c : cases) {
        const WindowId w = wechat_window("微信", c.rect);
        EXPECT_EQ(win.find_main().has_value(), c.found) << c.rect.width() << "x" << c.rect.height();
        sim.destroy_window(w);
    }
    wechat_window("微信", {0, 0, 250, 250});
    EXPECT_FALSE(win.find_main());
    EXPECT_TRUE(win.find_main(200, 200));
    EXPECT_TRUE(win.find_window("微信")) << "find_window's default least size is 200";
}

TEST_F(WindowTest, MinimisedMainWindowIsFoundWithItsRestoredRectAndActivateRestoresIt)
{
    const WindowId main = wechat_window("微信", {200, 100, 1100, 800});
    sim.create_window(*browser, {.title = "浏览器", .rect = {0, 0, 1920, 1040}});
    sim.minimize(main);

    const auto found = win.find_main();
    ASSERT_TRUE(found);
    EXPECT_EQ(found->rect, (Rect{200, 100, 1100, 800}));

    const double before = clock.monotonic();
    win.activate(main);
    EXPECT_FALSE(sim.is_minimized(main));
    EXPECT_EQ(sim.foreground(), main);
    EXPECT_TRUE(win.foreground_is(main));
    EXPECT_DOUBLE_EQ(clock.monotonic() - before, 0.2 + 0.4) << "restore settle, then the given wait";
}

TEST_F(WindowTest, ActivateFallsBackToTheSwitchWhenTheForegroundIsRefused)
{
    const WindowId main = wechat_window("微信", {0, 0, 800, 600});
    const WindowId other = sim.create_window(*browser, {.title = "浏览器", .rect = {0, 0, 800, 600}});
    sim.set_foreground_refused(true);
    ASSERT_EQ(sim.foreground(), other);
    win.activate(main, 1.0);
    EXPECT_EQ(sim.foreground(), main);
    EXPECT_EQ(sim.top_windows().front(), main);
}

TEST_F(WindowTest, FindAnyKeepsTheOrderOfTheTitles)
{
    const WindowId add = wechat_window("添加朋友", {0, 0, 400, 500});
    const WindowId main = wechat_window("微信", {0, 0, 900, 700});
    const auto found = win.find_any({"微信", "申请添加朋友", "添加朋友"});
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].hwnd, main);
    EXPECT_EQ(found[1].hwnd, add);
}

TEST_F(WindowTest, WaitWindowPollsOnTheClockUntilTheWindowAppears)
{
    EXPECT_FALSE(win.wait_window("添加朋友", 0));
    EXPECT_FALSE(win.wait_window("添加朋友", -1));
    EXPECT_EQ(clock.monotonic(), 0.0) << "a timeout of 0 returns at once";

    EXPECT_FALSE(win.wait_window("添加朋友", 2.0));
    EXPECT_NEAR(clock.monotonic(), 2.0, 1e-9);

    const double start = clock.monotonic();
    WindowId opened = 0;
    sim.schedule(start + 1.1, [&](SimDesktop& d) {
        opened = d.create_window(*wechat, {.title = "添加朋友", .rect = {0, 0, 400, 500}});
    });
    const auto found = win.wait_window("添加朋友");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->hwnd, opened);
    EXPECT_NEAR(clock.monotonic() - start, 1.25, 1e-9) << "found at the first poll after it appeared";
}

TEST_F(WindowTest, AliveMeansAWindowThatIsVisible)
{
    const WindowId main = wechat_window("微信", {0, 0, 800, 600});
    EXPECT_TRUE(win.is_alive(main));
    sim.show(main, false);
    EXPECT_FALSE(win.is_alive(main));
    sim.show(main, true);
    win.close(main);
    EXPECT_FALSE(win.is_alive(main));
    EXPECT_NEAR(clock.monotonic(), 0.8, 1e-9);
}

TEST_F(WindowTest, TopmostOnAndOff)
{
    const WindowId main = wechat_window("微信", {0, 0, 800, 600});
    win.set_topmost(main);
    EXPECT_TRUE(sim.is_topmost(main));
    win.set_topmost(main, false);
    EXPECT_FALSE(sim.is_topmost(main));
}

// The overlay rule alone, as a table.
TEST(OverlayRule, DecidesFromTwoRectanglesAndThreeFlags)
{
    const Rect target{0, 0, 400, 400};
    struct Case {
        const char* name;
        std::optional<Rect> fg;
        std::optional<Rect> target;
        bool same_program;
        bool caption;
        bool owned;
        bool overlay;
    };
    const Case cases[] = {
        {"caption-less list inside", Rect{100, 100, 200, 300}, target, true, false, false, true},
        {"exactly half over", Rect{300, 0, 500, 100}, target, true, false, false, true},
        {"just under half over", Rect{301, 0, 501, 100}, target, true, false, false, false},
        {"outside", Rect{500, 500, 600, 600}, target, true, false, false, false},
        {"with a caption", Rect{100, 100, 200, 300}, target, true, true, false, false},
        {"another program", Rect{100, 100, 200, 300}, target, false, false, false, false},
        {"another program, owned", Rect{100, 100, 200, 300}, target, false, false, true, false},
        {"owned, caption, far away", Rect{900, 900, 1200, 1200}, target, true, true, true, true},
        {"owned, no rectangle", std::nullopt, std::nullopt, true, false, true, true},
        {"no foreground rectangle", std::nullopt, target, true, false, false, false},
        {"no target rectangle", Rect{100, 100, 200, 300}, std::nullopt, true, false, false, false},
        {"zero area", Rect{100, 100, 100, 300}, target, true, false, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(is_overlay(c.fg, c.target, c.same_program, c.caption, c.owned), c.overlay) << c.name;
    }
}

TEST_F(WindowTest, ForegroundIsTheWindowOrOneOfItsOverlays)
{
    const WindowId form = wechat_window("申请添加朋友", {500, 200, 900, 800});
    ASSERT_TRUE(win.foreground_is(form));

    // The tag drop-down: WeChat's own, caption-less, mostly over the form.
    const WindowId list = wechat_window("", {600, 500, 850, 700}, {.caption = false});
    ASSERT_EQ(sim.foreground(), list);
    EXPECT_TRUE(win.foreground_is(form));
    sim.destroy_window(list);

    // A WeChat window with a caption (a chat window) over it is not an overlay.
    const WindowId chat = wechat_window("文件传输助手", {550, 250, 850, 750});
    EXPECT_FALSE(win.foreground_is(form));
    sim.destroy_window(chat);

    // Another program's caption-less pop-up never is.
    sim.create_window(*browser, {.title = "", .rect = {600, 500, 850, 700}, .caption = false});
    EXPECT_FALSE(win.foreground_is(form));

    // A WeChat window owned by the form is, caption or not, wherever it lies.
    const WindowId owned = wechat_window("提示", {0, 0, 300, 200}, {.owner = form});
    EXPECT_TRUE(win.foreground_is(form));
    sim.show(owned, false);
    sim.force_foreground(owned);
    EXPECT_FALSE(win.foreground_is(form)) << "a hidden foreground is no overlay";
}

TEST_F(WindowTest, NoForegroundIsNeverOurs)
{
    const WindowId main = wechat_window("微信", {0, 0, 800, 600});
    sim.force_foreground(0);
    EXPECT_FALSE(win.foreground_is(main));
    EXPECT_FALSE(win.foreground_is(0));
}

TEST_F(WindowTest, ForegroundDescription)
{
    sim.force_foreground(0);
    EXPECT_EQ(win.foreground_desc(), "无");

    wechat_window("  微信 ", {0, 0, 800, 600});
    EXPECT_EQ(win.foreground_desc(), "weixin.exe「微信」");

    sim.create_window(*browser, {.title = " \t", .rect = {0, 0, 800, 600}});
    EXPECT_EQ(win.foreground_desc(), "browser.exe");

    auto guard = sim.add_program("C:\\Windows\\guard.exe");
    guard->set_image_readable(false);
    sim.create_window(*guard, {.title = "安全警告", .rect = {0, 0, 300, 200}});
    EXPECT_EQ(win.foreground_desc(), "未知程序「安全警告」");
}

TEST_F(WindowTest, UiScaleFollowsTheScreenDpi)
{
    struct Case {
        double scale;
        double expected;
    };
    for (const Case c : {Case{1.0, 1.0}, Case{1.25, 1.25}, Case{1.5, 1.5}}) {
        sim.set_scale(c.scale);
        EXPECT_DOUBLE_EQ(win.ui_scale(), c.expected);
    }
    sim.set_screen_dc_available(false);
    EXPECT_DOUBLE_EQ(win.ui_scale(), 1.0);
}

}  // namespace
}  // namespace nivora::wechat
