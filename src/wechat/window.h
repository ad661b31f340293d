#pragma once

#include "platform/desktop.h"
#include "utils/clock.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Finding and handling WeChat's top-level windows. A window is WeChat's when
// its title is exact and its process image is WeChat's; window classes are
// not used, since they change with every update of the client.
namespace nivora::wechat {

using platform::Rect;
using platform::WindowId;

inline constexpr std::string_view PROCESS_NAME = "weixin.exe";
inline constexpr std::string_view MAIN_TITLE = "微信";
// The main window's title in the client's English interface.
inline constexpr std::string_view MAIN_TITLE_EN = "Weixin";

inline constexpr int FIND_MIN_W = 200;
inline constexpr int FIND_MIN_H = 200;
inline constexpr int MAIN_MIN_W = 300;
inline constexpr int MAIN_MIN_H = 300;
inline constexpr double WAIT_TIMEOUT_SECONDS = 8.0;
inline constexpr double WAIT_POLL_SECONDS = 0.25;
inline constexpr double ACTIVATE_WAIT_SECONDS = 0.4;
inline constexpr double CLOSE_WAIT_SECONDS = 0.8;
// Lets a restored window finish its animation before it is raised.
inline constexpr double RESTORE_SETTLE_SECONDS = 0.2;

inline constexpr std::string_view NO_FOREGROUND = "无";
inline constexpr std::string_view UNKNOWN_PROGRAM = "未知程序";

// A found window: a snapshot that does not follow the window when it moves.
struct Window {
    WindowId hwnd = 0;
    Rect rect;  // physical screen pixels; the restored rectangle of a minimised window

    int width() const { return rect.width(); }
    int height() const { return rect.height(); }
    std::pair<int, int> size() const { return {width(), height()}; }
    friend bool operator==(const Window&, const Window&) = default;
};

// Why no main window was found.
enum class MainAbsence {
    NOT_OPEN,  // no window of WeChat's at all
    IN_TRAY,   // WeChat runs, its main window hidden (closed to the tray)
    SEVERAL,   // main windows of two or more WeChat processes (accounts): none is picked silently
};

// What the user is told for each.
std::string absence_words(MainAbsence why);
// Set when WeChat runs at a higher integrity level than this program
// (started as administrator): Windows drops every click without a word.
inline constexpr std::string_view ELEVATED_WECHAT =
    "微信是以管理员身份运行的，Nivora 不是，Windows "
    "会悄悄拦下所有点击。请退出微信后正常打开它（不要用管理员身份），或者也用管理员身份打开 Nivora";

// The file name of an image path, after the last backslash, lower-cased (ASCII).
std::string image_name(std::string_view image_path);

// Whether a foreground window counts as an overlay of a target window: one of
// WeChat's own caption-less pop-ups (the tag drop-down) lying mostly over it,
// or any WeChat window it owns. Pure: no system call.
bool is_overlay(const std::optional<Rect>& fg_rect, const std::optional<Rect>& target_rect, bool same_program,
                bool caption, bool owned);

// Window control over a desktop; waits go through the clock.
class WindowControl {
public:
    WindowControl(platform::Desktop& desktop, utils::Clock& clock) : desktop_(desktop), clock_(clock) {}

    // Display scale of the screen (1.0 for 100 %); 1.0 whenever it cannot be read.
    double ui_scale();

    std::optional<Window> find_window(std::string_view title, int min_w = FIND_MIN_W, int min_h = FIND_MIN_H);
    // The main window of the one WeChat that is open; none when there is no
    // main window, or when several accounts are open (see why_no_main).
    std::optional<Window> find_main(int min_w = MAIN_MIN_W, int min_h = MAIN_MIN_H);
    // One main window per WeChat process, "微信" before "Weixin", in Z order.
    std::vector<Window> main_windows(int min_w = MAIN_MIN_W, int min_h = MAIN_MIN_H);
    MainAbsence why_no_main(int min_w = MAIN_MIN_W, int min_h = MAIN_MIN_H);
    // Whether WeChat's process runs above this one's integrity level.
    bool wechat_elevated(WindowId hwnd);
    std::vector<Window> find_any(const std::vector<std::string>& titles);
    // Every visible window of WeChat's process with its rectangle, pop-ups included.
    std::vector<Window> wechat_windows();
    // Whether the window has a caption (a pop-up or prompt has none).
    bool has_caption(WindowId hwnd) { return desktop_.has_caption(hwnd); }
    std::optional<Window> wait_window(std::string_view title, double timeout = WAIT_TIMEOUT_SECONDS,
                                      double interval = WAIT_POLL_SECONDS);

    bool is_alive(WindowId hwnd);
    // Brings the window forward; the outcome shows only in foreground_is.
    void activate(WindowId hwnd, double wait = ACTIVATE_WAIT_SECONDS);
    void set_topmost(WindowId hwnd, bool on = true);
    void close(WindowId hwnd, double wait = CLOSE_WAIT_SECONDS);

    // True when a caption-less pop-up of WeChat's (the tag drop-down, a
    // prompt) lies over the window, whatever is in the foreground.
    bool popup_over(WindowId hwnd);
    // True when the foreground is the window or an overlay of it.
    bool foreground_is(WindowId hwnd);
    // "无", or the foreground's process image name (or "未知程序") with its title in 「」.
    std::string foreground_desc();

    // The rectangle a window is found with; none when it has none.
    std::optional<Rect> window_rect(WindowId hwnd);
    // Lower-cased image name of the window's process; empty when unreadable.
    std::string process_name(WindowId hwnd);

    platform::Desktop& desktop() { return desktop_; }
    utils::Clock& clock() { return clock_; }

private:
    bool is_wechat(WindowId hwnd) { return process_name(hwnd) == PROCESS_NAME; }
    bool is_overlay_of(WindowId fg, WindowId hwnd);

    platform::Desktop& desktop_;
    utils::Clock& clock_;
};

// Makes the process DPI-aware once, first thing at start-up; failures leave
// the process as it was.
void enable_dpi_awareness(platform::Desktop& desktop);

}  // namespace nivora::wechat
