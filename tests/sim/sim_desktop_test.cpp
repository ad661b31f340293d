#include "sim/sim_desktop.h"

#include "utils/clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace nivora::sim {
namespace {

const char* const WECHAT_EXE = "C:\\Program Files\\Tencent\\Weixin\\Weixin.exe";
const char* const EDITOR_EXE = "C:\\Windows\\notepad.exe";

// Records what reaches its windows and paints a marker square at (10, 10).
class Recorder : public Program {
public:
    using Program::Program;
    void on_click(SimDesktop&, WindowId w, Point local) override { clicks.push_back({w, local}); }
    void on_wheel(SimDesktop&, WindowId w, Point, int notches) override { wheel.push_back({w, notches}); }
    void on_char(SimDesktop&, WindowId w, char32_t c) override { chars.push_back({w, c}); }
    void on_key(SimDesktop& d, WindowId w, Key k) override
    {
        keys.push_back({w, k});
        if (k == Key::PASTE) {
            pasted = d.clipboard_text().value_or("");
        }
    }
    void render(SimDesktop&, WindowId, Image& canvas) override { canvas.fill({10, 10, 20, 20}, MARK); }

    static constexpr Rgb MARK{1, 2, 3};
    std::vector<std::pair<WindowId, Point>> clicks;
    std::vector<std::pair<WindowId, int>> wheel;
    std::vector<std::pair<WindowId, char32_t>> chars;
    std::vector<std::pair<WindowId, Key>> keys;
    std::string pasted;
};

class SimDesktopTest : public testing::Test {
protected:
    utils::FakeClock clock{utils::from_local(2024, 5, 6, 9)};
    SimDesktop sim{clock};
    std::shared_ptr<Recorder> wechat = sim.add_program(std::make_shared<Recorder>(WECHAT_EXE));
    std::shared_ptr<Program> editor = sim.add_program(EDITOR_EXE);
};

TEST_F(SimDesktopTest, NewWindowsStackOnTopAndTakeTheForeground)
{
    const WindowId a = sim.create_window(*wechat, {.title = "微信", .rect = {0, 0, 800, 600}});
    const WindowId b = sim.create_window(*editor, {.title = "笔记", .rect = {100, 100, 500, 400}});
    EXPECT_EQ(sim.top_windows(), (std::vector<WindowId>{b, a}));
    EXPECT_EQ(sim.foreground(), b);
    EXPECT_EQ(sim.process_image(a), WECHAT_EXE);
    EXPECT_EQ(sim.window_title(b), "笔记");

    const WindowId hidden = sim.create_window(*editor, {.title = "后台", .rect = {0, 0, 10, 10}, .visible = false});
    EXPECT_EQ(sim.foreground(), b) << "a hidden window does not take the foreground";
    EXPECT_FALSE(sim.is_visible(hidden));
}

TEST_F(SimDesktopTest, HitTestingFollowsZOrderAndSkipsHiddenAndMinimised)
{
    const WindowId back = sim.create_window(*wechat, {.title = "微信", .rect = {0, 0, 800, 600}});
    const WindowId front = sim.create_window(*editor, {.title = "笔记", .rect = {100, 100, 500, 400}});
    EXPECT_EQ(sim.window_at({150, 150}), front);
    EXPECT_EQ(sim.window_at({50, 50}), back);
    EXPECT_EQ(sim.window_at({500, 400}), back) << "right and bottom edges lie outside";
    EXPECT_EQ(sim.window_at({900, 900}), 0);

    sim.minimize(front);
    EXPECT_EQ(sim.window_at({150, 150}), back);
    sim.restore(front);
    sim.show(front, false);
    EXPECT_EQ(sim.window_at({150, 150}), back);
}

TEST_F(SimDesktopTest, TopmostBandStaysAboveAndOwnedWindowsRideWithTheirOwner)
{
    const WindowId main = sim.create_window(*wechat, {.title = "微信", .rect = {0, 0, 800, 600}});
    const WindowId dialog =
        sim.create_window(*wechat, {.title = "添加朋友", .rect = {100, 100, 400, 400}, .owner = main});
    const WindowId pinned = sim.create_window(*editor, {.title = "置顶", .rect = {0, 0, 100, 100}, .topmost = true});
    const WindowId other = sim.create_window(*editor, {.title = "笔记", .rect = {0, 0, 300, 300}});
    EXPECT_EQ(sim.top_windows(), (std::vector<WindowId>{pinned, other, dialog, main}));

    sim.bring_to_top(main);
    EXPECT_EQ(sim.top_windows(), (std::vector<WindowId>{pinned, dialog, main, other}));

    sim.set_topmost(main, true);
    EXPECT_EQ(sim.top_windows(), (std::vector<WindowId>{dialog, main, pinned, other}));
    EXPECT_TRUE(sim.is_topmost(main));
    sim.set_topmost(main, false);
    EXPECT_EQ(sim.top_windows(), (std::vector<WindowId>{pinned, dialog, main, other}));
}

TEST_F(SimDesktopTest, ClickActivatesTheWindowUnderTheCursorAndReachesItsProgram)
{
    const WindowId main = sim.create_window(*wechat, {.title = "微信", .rect = {100, 50, 900, 650}});
    const WindowId other = sim.create_window(*editor, {.title = "笔记", .rect = {600, 400, 1000, 700}});
    ASSERT_EQ(sim.foreground(), other);

    sim.left_click({150, 70});
    EXPECT_EQ(sim.foreground(), main);
    EXPECT_EQ(sim.top_windows().front(), main);
    ASSERT_EQ(wechat->clicks.size(), 1u);
    EXPECT_EQ(wechat->clicks[0].second, (Point{50, 20}));

    sim.left_click({1500, 900});  // bare desktop: nothing receives it
    EXPECT_EQ(wechat->clicks.size(), 1u);
    EXPECT_EQ(sim.key_down(VK_LBUTTON_CODE), false) << "a click leaves the button up";

    const auto events = sim.events();
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events.back().kind, EventKind::CLICK);
    EXPECT_EQ(events.back().target, 0);
    EXPECT_EQ(events.back().at, (Point{1500, 900}));
}

TEST_F(SimDesktopTest, KeysGoToTheForegroundAndWheelToTheWindowUnderTheCursor)
{
    const WindowId main = sim.create_window(*wechat, {.title = "微信", .rect = {0, 0, 800, 600}});
    sim.set_cursor_pos({50, 50});
    sim.type_char(U'7');
    sim.set_clipboard_text("张三");
    sim.send_key(Key::PASTE);
    sim.wheel(-3);
    EXPECT_EQ(wechat->chars, (std::vector<std::pair<WindowId, char32_t>>{{main, U'7'}}));
    EXPECT_EQ(wechat->pasted, "张三");
    EXPECT_EQ(wechat->wheel, (std::vector<std::pair<WindowId, int>>{{main, -3}}));

    const WindowId other = sim.create_window(*editor, {.title = "笔记", .rect = {400, 300, 700, 500}});
    sim.type_char(U'x');  // the editor holds the foreground now
    EXPECT_EQ(wechat->chars.size(), 1u);
    EXPECT_EQ(sim.events().back().target, other);
}

TEST_F(SimDesktopTest, AProgramCanStealTheForegroundAtAScheduledTime)
{
    const WindowId main = sim.create_window(*wechat, {.title = "微信", .rect = {0, 0, 800, 600}});
    const WindowId popup =
        sim.create_window(*editor, {.title = "更新提示", .rect = {0, 0, 200, 100}, .visible = false});
    sim.schedule(5.0, [popup](SimDesktop& d) {
        d.show(popup, true);
        d.force_foreground(popup);
    });
    clock.advance(std::chrono::seconds(4));
    EXPECT_EQ(sim.foreground(), main);
    clock.advance(std::chrono::seconds(1));
    EXPECT_EQ(sim.foreground(), popup);

    sim.set_foreground_refused(true);
    EXPECT_FALSE(sim.set_foreground(main));
    EXPECT_EQ(sim.foreground(), popup);
    EXPECT_TRUE(sim.switch_to(main)) << "the Alt+Tab switch is not refused";
    EXPECT_EQ(sim.foreground(), main);
}

TEST_F(SimDesktopTest, MinimisedWindowReportsParkedRectAndKeepsItsRestoredOne)
{
    const WindowId main = sim.create_window(*wechat, {.title = "微信", .rect = {100, 100, 900, 700}});
    sim.minimize(main);
    EXPECT_TRUE(sim.is_minimized(main));
    EXPECT_EQ(sim.window_rect(main)->left, -32000);
    EXPECT_EQ(sim.restored_rect(main), (Rect{100, 100, 900, 700}));
    EXPECT_EQ(sim.foreground(), 0);

    sim.restore(main);
    EXPECT_FALSE(sim.is_minimized(main));
    EXPECT_EQ(sim.window_rect(main), (Rect{100, 100, 900, 700}));
    EXPECT_EQ(sim.foreground(), main);
}

TEST_F(SimDesktopTest, ClosingPassesTheForegroundToTheOwnerAndTakesOwnedWindowsAlong)
{
    const WindowId main = sim.create_window(*wechat, {.title = "微信", .rect = {0, 0, 800, 600}});
    const WindowId dialog =
        sim.create_window(*wechat, {.title = "申请添加朋友", .rect = {0, 0, 300, 300}, .owner = main});
    const WindowId list =
        sim.create_window(*wechat, {.title = "", .rect = {10, 10, 100, 200}, .caption = false, .owner = dialog});
    EXPECT_EQ(sim.window_owner(list), dialog);
    EXPECT_FALSE(sim.has_caption(list));

    EXPECT_TRUE(sim.post_close(list));
    EXPECT_FALSE(sim.is_window(list));
    EXPECT_EQ(sim.foreground(), dialog);

    const WindowId list2 = sim.create_window(*wechat, {.rect = {10, 10, 100, 200}, .caption = false, .owner = dialog});
    sim.destroy_window(dialog);
    EXPECT_FALSE(sim.is_window(list2));
    EXPECT_EQ(sim.foreground(), main);
    EXPECT_FALSE(sim.post_close(dialog));
}

TEST_F(SimDesktopTest, UnreadableProcessReportsNoImage)
{
    auto guarded = sim.add_program("C:\\Program Files\\Guard\\guard.exe");
    guarded->set_image_readable(false);
    const WindowId w = sim.create_window(*guarded, {.title = "安全中心", .rect = {0, 0, 300, 300}});
    EXPECT_EQ(sim.process_image(w), "");
    EXPECT_EQ(sim.process_image(424242), "") << "no window, no image";
}

TEST_F(SimDesktopTest, ClipboardHoldsUnicodeTextAndCanBeUnavailable)
{
    EXPECT_EQ(sim.clipboard_text(), "");
    EXPECT_TRUE(sim.set_clipboard_text("你好 Nivora ✓"));
    EXPECT_EQ(sim.clipboard_text(), "你好 Nivora ✓");
    sim.set_clipboard_available(false);
    EXPECT_EQ(sim.clipboard_text(), std::nullopt);
    EXPECT_FALSE(sim.set_clipboard_text("x"));
}

TEST_F(SimDesktopTest, HeldFilesAndOpenedFiles)
{
    const std::string path = "C:\\Nivora\\data\\输入数据.xlsx";
    EXPECT_FALSE(sim.is_file_open_elsewhere(path));
    sim.hold_file_open(path, true);
    EXPECT_TRUE(sim.is_file_open_elsewhere(path));
    sim.hold_file_open(path, false);
    EXPECT_FALSE(sim.is_file_open_elsewhere(path));

    EXPECT_TRUE(sim.open_with_default_program(path));
    sim.set_open_refused(true);
    EXPECT_FALSE(sim.open_with_default_program("other.xlsx"));
    EXPECT_EQ(sim.opened_files(), std::vector<std::string>{path});
}

TEST_F(SimDesktopTest, CaptureComposesWindowsInZOrderAndBlackensOffScreen)
{
    constexpr Rgb GREY{0xF5, 0xF5, 0xF5};
    constexpr Rgb GREEN{0x07, 0xC1, 0x60};
    const WindowId back = sim.create_window(*wechat, {.rect = {100, 100, 300, 300}, .background = GREY});
    sim.create_window(*editor, {.rect = {200, 200, 400, 400}, .background = GREEN});

    const Image img = sim.capture({50, 50, 450, 450});
    ASSERT_EQ(img.width, 400);
    ASSERT_EQ(img.height, 400);
    EXPECT_EQ(img.at(0, 0), (Rgb{0x3A, 0x6E, 0xA5})) << "wallpaper";
    EXPECT_EQ(img.at(60, 60), Recorder::MARK) << "the program draws its own pixels";
    EXPECT_EQ(img.at(100, 100), GREY);
    EXPECT_EQ(img.at(200, 200), GREEN) << "the upper window covers the lower";

    sim.bring_to_top(back);
    EXPECT_EQ(sim.capture({50, 50, 450, 450}).at(200, 200), GREY);

    const Image edge = sim.capture({1900, 1060, 1940, 1100});
    EXPECT_EQ(edge.at(5, 5), (Rgb{0x3A, 0x6E, 0xA5}));
    EXPECT_EQ(edge.at(30, 5), (Rgb{0, 0, 0})) << "right of the only monitor";
    EXPECT_EQ(edge.at(5, 30), (Rgb{0, 0, 0})) << "below the only monitor";
    EXPECT_TRUE(sim.capture({10, 10, 10, 20}).empty());
}

TEST(SimDesktopScreen, MonitorsWorkAreaAndDpi)
{
    utils::FakeClock clock{utils::from_local(2024, 5, 6, 9)};
    SimDesktop sim{clock, {.monitors = {{0, 0, 2560, 1440}, {-1920, 200, 0, 1280}}, .scale = 1.25}};
    EXPECT_EQ(sim.screen_size(), (Size{2560, 1440}));
    EXPECT_EQ(sim.work_area(), (Rect{0, 0, 2560, 1400}));
    EXPECT_EQ(sim.virtual_screen(), (Rect{-1920, 0, 2560, 1440}));
    EXPECT_EQ(sim.screen_dpi(), 120);
    EXPECT_EQ(sim.system_dpi(), 120);
    const auto frame = sim.frame_metrics(96);
    ASSERT_TRUE(frame.has_value());
    EXPECT_EQ(2 * (frame->size_frame_x + frame->padded_border), 16);
    EXPECT_EQ(frame->caption + 2 * (frame->size_frame_y + frame->padded_border), 39);

    // The second monitor is captured too; the gap above it is black.
    const Image img = sim.capture({-20, 100, 20, 300});
    EXPECT_EQ(img.at(5, 150), (Rgb{0x3A, 0x6E, 0xA5}));
    EXPECT_EQ(img.at(5, 50), (Rgb{0, 0, 0}));

    EXPECT_EQ(sim.set_dpi_awareness(), DpiAwareness::PER_MONITOR);
    EXPECT_EQ(sim.set_dpi_awareness(), DpiAwareness::ALREADY_SET);
    sim.set_screen_dc_available(false);
    EXPECT_EQ(sim.screen_dpi(), std::nullopt);

    sim.set_cursor_pos({5000, -5000});
    EXPECT_EQ(sim.cursor_pos(), (Point{2559, 0})) << "the cursor stays on the desktop";
}

TEST(SimDesktopThreads, ConcurrentUseIsSerialised)
{
    utils::FakeClock clock{utils::from_local(2024, 5, 6, 9)};
    SimDesktop sim{clock};
    auto p = sim.add_program("C:\\x\\a.exe");
    const WindowId w = sim.create_window(*p, {.title = "a", .rect = {0, 0, 100, 100}});
    std::atomic<bool> done{false};
    std::thread reader([&] {
        while (!done) {
            (void)sim.key_down(platform::VK_F9_CODE);
            (void)sim.capture({0, 0, 50, 50});
        }
    });
    for (int i = 0; i < 2000; ++i) {
        sim.set_cursor_pos({i % 100, i % 100});
        sim.move_window(w, {i % 10, 0, 100, 100});
    }
    done = true;
    reader.join();
    EXPECT_EQ(sim.events().size(), 2000u);
}

}  // namespace
}  // namespace nivora::sim
