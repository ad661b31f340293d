// Drives the Win32 backend against the test window (weixin.exe) and a
// same-titled window of another program, and checks every effect from the
// outside: from the pixels it captures and from the log the test window
// writes. Prints one line per check and exits non-zero when one fails.
//
//   probe.exe --log weixin.log --other-log other.log --rect X,Y,W,H
//             --held FILE --free FILE [--dpi 96]
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include "platform/win32/win32_desktop.h"
#include "target.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cwchar>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace nivora::platform;
using namespace nivora::wine_probe;
using Clock = std::chrono::steady_clock;

const std::string MAIN_TITLE = "\xe5\xbe\xae\xe4\xbf\xa1";  // 微信
const std::string PROCESS_NAME = "weixin.exe";

int g_failures = 0;

long long ms_since(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

void report(bool ok, const std::string& step, const std::string& detail, Clock::time_point start)
{
    if (!ok) {
        ++g_failures;
    }
    std::printf("%-4s %-34s %s (%lld ms)\n", ok ? "ok" : "FAIL", step.c_str(), detail.c_str(), ms_since(start));
    std::fflush(stdout);
}

// Something Wine does differently from Windows, or a value worth seeing: never a failure.
void note(const std::string& step, const std::string& detail)
{
    std::printf("note %-34s %s\n", step.c_str(), detail.c_str());
    std::fflush(stdout);
}

void sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

bool poll(const std::function<bool()>& done, int timeout_ms)
{
    const auto start = Clock::now();
    while (!done()) {
        if (ms_since(start) > timeout_ms) {
            return false;
        }
        sleep_ms(5);
    }
    return true;
}

std::string utf8(const std::wstring& w)
{
    if (w.empty()) {
        return {};
    }
    const int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), out.data(), n, nullptr, nullptr);
    return out;
}

std::string rect_text(const std::optional<Rect>& r)
{
    if (!r) {
        return "none";
    }
    return std::to_string(r->left) + "," + std::to_string(r->top) + " " + std::to_string(r->width()) + "x" +
           std::to_string(r->height());
}

// The test window's log, read from a line onwards so that each check sees
// only what its own action caused.
class EventLog {
public:
    explicit EventLog(std::string path) : path_(std::move(path)) {}

    std::vector<std::string> lines() const
    {
        std::vector<std::string> out;
        std::ifstream in(path_, std::ios::binary);
        std::string line;
        while (std::getline(in, line)) {
            out.push_back(line);
        }
        return out;
    }

    void mark() { mark_ = lines().size(); }

    std::vector<std::string> since_mark() const
    {
        auto all = lines();
        return {all.begin() + static_cast<long>(std::min(mark_, all.size())), all.end()};
    }

    bool wait_for(const std::string& expected, int timeout_ms = 3000) const
    {
        return poll(
            [&] {
                const auto recent = since_mark();
                return std::find(recent.begin(), recent.end(), expected) != recent.end();
            },
            timeout_ms);
    }

    // The first line starting with prefix, or "".
    std::string find_prefix(const std::string& prefix) const
    {
        for (const auto& line : lines()) {
            if (line.rfind(prefix, 0) == 0) {
                return line;
            }
        }
        return {};
    }

    // All "char X" lines since the mark, joined.
    std::string typed() const
    {
        std::string out;
        for (const auto& line : since_mark()) {
            if (line.rfind("char ", 0) == 0) {
                out += line.substr(5);
            }
        }
        return out;
    }

private:
    std::string path_;
    std::size_t mark_ = 0;
};

std::string image_name(const std::string& path)
{
    const auto slash = path.find_last_of('\\');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return name;
}

// The window search rule of the automation: visible, exact title, big
// enough, the right process last; the largest wins.
WindowId find_main(Desktop& d, int& titled)
{
    WindowId best = 0;
    long long best_area = -1;
    titled = 0;
    for (WindowId w : d.top_windows()) {
        if (!d.is_visible(w) || d.window_title(w) != MAIN_TITLE) {
            continue;
        }
        ++titled;
        const auto r = d.window_rect(w);
        if (!r || r->width() < 300 || r->height() < 300) {
            continue;
        }
        if (image_name(d.process_image(w)) != PROCESS_NAME) {
            continue;
        }
        if (r->area() > best_area) {
            best = w;
            best_area = r->area();
        }
    }
    return best;
}

void send_vk(WORD vk, bool up)
{
    INPUT in{};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = vk;
    in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    SendInput(1, &in, sizeof in);
}

bool running_on_wine()
{
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// Under Wine the X server's pointer starts in the middle of a new display,
// and a window's thread may pass on an X crossing event with an older pointer
// position after the probe's SetCursorPos, sending a click or wheel turn made
// then to whatever lies there. Move the cursor and let the desktop and both
// test windows catch up: each answers a message only after pumping the X
// events queued before it. Windows moves the cursor at once and needs none of this.
void settle_pointer(Point p, std::initializer_list<WindowId> windows)
{
    for (int i = 0; i < 2; ++i) {
        SetCursorPos(p.x, p.y);
        SendMessageTimeoutW(GetDesktopWindow(), WM_NULL, 0, 0, SMTO_NORMAL, 1000, nullptr);
        for (WindowId w : windows) {
            SendMessageTimeoutW(reinterpret_cast<HWND>(w), WM_NULL, 0, 0, SMTO_NORMAL, 1000, nullptr);
        }
        sleep_ms(30);
    }
}

struct Args {
    std::string log;
    std::string other_log;
    std::string held;
    std::string free;
    int dpi = 96;
    Rect rect;
};

bool parse_args(int argc, wchar_t** argv, Args& out)
{
    int x = 0, y = 0, w = 0, h = 0;
    bool rect = false;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::wstring name = argv[i];
        const std::string value = utf8(argv[i + 1]);
        if (name == L"--log") {
            out.log = value;
        } else if (name == L"--other-log") {
            out.other_log = value;
        } else if (name == L"--held") {
            out.held = value;
        } else if (name == L"--free") {
            out.free = value;
        } else if (name == L"--dpi") {
            out.dpi = std::stoi(value);
        } else if (name == L"--rect") {
            rect = std::swscanf(argv[i + 1], L"%d,%d,%d,%d", &x, &y, &w, &h) == 4;
        }
    }
    out.rect = {x, y, x + w, y + h};
    return rect && !out.log.empty() && !out.other_log.empty() && !out.held.empty() && !out.free.empty();
}

// Where a colour lies in an image: its bounding box and how many pixels have it.
struct Found {
    Rect box{1 << 30, 1 << 30, -1, -1};
    int count = 0;
};

Found find_colour(const Image& img, unsigned colour)
{
    const Rgb want{static_cast<std::uint8_t>(R(colour)), static_cast<std::uint8_t>(G(colour)),
                   static_cast<std::uint8_t>(B(colour))};
    Found f;
    for (int y = 0; y < img.height; ++y) {
        for (int x = 0; x < img.width; ++x) {
            if (img.at(x, y) == want) {
                ++f.count;
                f.box = {std::min(f.box.left, x), std::min(f.box.top, y), std::max(f.box.right, x + 1),
                         std::max(f.box.bottom, y + 1)};
            }
        }
    }
    return f;
}

// The first square of the pattern when all four lie side by side, whole and exact.
std::optional<Rect> find_pattern(const Image& img)
{
    std::optional<Rect> first;
    for (std::size_t i = 0; i < std::size(SQUARE_COLOURS); ++i) {
        const Found f = find_colour(img, SQUARE_COLOURS[i]);
        if (f.count != SQUARE * SQUARE || f.box.width() != SQUARE || f.box.height() != SQUARE) {
            return std::nullopt;
        }
        if (!first) {
            first = f.box;
        } else if (f.box.left != first->left + static_cast<int>(i) * SQUARE || f.box.top != first->top) {
            return std::nullopt;
        }
    }
    return first;
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    Args args;
    if (!parse_args(argc, argv, args)) {
        std::fprintf(stderr, "usage: probe.exe --log F --other-log F --rect X,Y,W,H --held F --free F\n");
        return 2;
    }
    const auto total = Clock::now();
    auto desktop = make_win32_desktop();
    Desktop& d = *desktop;
    EventLog log(args.log);
    EventLog other_log(args.other_log);

    // ---- process and display
    auto t = Clock::now();
    const DpiAwareness dpi = d.set_dpi_awareness();
    const char* dpi_names[] = {"per-monitor", "already set", "system fallback", "refused"};
    report(dpi != DpiAwareness::REFUSED, "set_dpi_awareness", dpi_names[static_cast<int>(dpi)], t);
    t = Clock::now();
    report(d.set_dpi_awareness() == DpiAwareness::ALREADY_SET, "set_dpi_awareness again", "already set", t);
    t = Clock::now();
    const OsInfo os = d.os_info();
    report(os.name == "Windows" && !os.release.empty(), "os_info", os.name + " " + os.release, t);

    t = Clock::now();
    const auto screen = d.screen_size();
    report(screen && screen->width > 0 && screen->height > 0, "screen_size",
           screen ? std::to_string(screen->width) + "x" + std::to_string(screen->height) : "none", t);
    t = Clock::now();
    const auto work = d.work_area();
    report(work && !work->empty() && screen && work->right <= screen->width && work->bottom <= screen->height,
           "work_area", rect_text(work), t);
    t = Clock::now();
    const Rect virt = d.virtual_screen();
    report(!virt.empty(), "virtual_screen", rect_text(virt), t);
    t = Clock::now();
    const auto sdpi = d.screen_dpi();
    const auto sysdpi = d.system_dpi();
    report(sdpi == args.dpi && sysdpi == args.dpi, "screen_dpi / system_dpi",
           (sdpi ? std::to_string(*sdpi) : "none") + " / " + (sysdpi ? std::to_string(*sysdpi) : "none"), t);
    t = Clock::now();
    const auto frame = d.frame_metrics(96);
    if (frame) {
        report(frame->caption > 0, "frame_metrics(96)",
               "caption " + std::to_string(frame->caption) + ", frame " + std::to_string(frame->size_frame_x) + "x" +
                   std::to_string(frame->size_frame_y) + ", padded " + std::to_string(frame->padded_border),
               t);
    } else {
        note("frame_metrics(96)", "none (GetSystemMetricsForDpi missing)");
    }

    // ---- finding the window
    t = Clock::now();
    const bool ready =
        poll([&] { return !log.find_prefix("ready ").empty() && !other_log.find_prefix("ready ").empty(); }, 20000);
    report(ready, "both test windows up", ready ? "weixin.exe and other.exe" : "no ready line", t);
    if (!ready) {
        return 1;
    }
    const WindowId expected = std::stoll(log.find_prefix("ready ").substr(6));
    const WindowId impostor = std::stoll(other_log.find_prefix("ready ").substr(6));

    t = Clock::now();
    int titled = 0;
    const WindowId w = find_main(d, titled);
    report(w == expected && titled >= 2, "find by title and process",
           std::to_string(titled) + " windows titled, picked " + image_name(d.process_image(w)), t);
    t = Clock::now();
    const std::string impostor_image = d.process_image(impostor);
    report(image_name(impostor_image) == "other.exe" && d.window_title(impostor) == MAIN_TITLE &&
               d.window_rect(impostor)->area() > args.rect.area(),
           "same title, other program, larger", impostor_image, t);
    t = Clock::now();
    const std::string image = d.process_image(w);
    report(image_name(image) == PROCESS_NAME, "process_image", image, t);
    if (w == 0) {
        return 1;
    }

    t = Clock::now();
    const auto rect = d.window_rect(w);
    report(rect == args.rect, "window_rect", rect_text(rect) + " (asked " + rect_text(args.rect) + ")", t);
    t = Clock::now();
    report(d.restored_rect(w) == args.rect, "restored_rect", rect_text(d.restored_rect(w)), t);
    t = Clock::now();
    report(d.is_window(w) && d.is_visible(w) && !d.is_minimized(w) && d.has_caption(w) && d.window_owner(w) == 0,
           "is_window/visible/minimized/caption", "window, visible, not minimised, caption, no owner", t);
    t = Clock::now();
    const auto wdpi = d.window_dpi(w);
    report(wdpi.has_value(), "window_dpi", wdpi ? std::to_string(*wdpi) : "none", t);

    // ---- activation
    t = Clock::now();
    const WindowId before = d.foreground();
    const bool set = d.set_foreground(w);
    d.bring_to_top(w);
    const bool fg = poll([&] { return d.foreground() == w; }, 2000);
    report(set && fg, "set_foreground + bring_to_top",
           std::string("foreground was ") + (before == impostor ? "other.exe"
                                             : before == w      ? "weixin.exe"
                                                                : "another"),
           t);
    // As the automation does before every click and key: input goes to the
    // foreground, so take it back when something else holds it.
    auto keep_foreground = [&] {
        const WindowId now = d.foreground();
        if (now == w) {
            return;
        }
        note("foreground lost",
             "to " + (now == 0 ? std::string("no window") : image_name(d.process_image(now))) + "; activated again");
        d.set_foreground(w);
        d.bring_to_top(w);
        poll([&] { return d.foreground() == w; }, 2000);
    };

    t = Clock::now();
    const auto order = d.top_windows();
    const auto w_at = std::find(order.begin(), order.end(), w);
    const auto impostor_at = std::find(order.begin(), order.end(), impostor);
    report(w_at < impostor_at, "top_windows Z order", "weixin.exe above other.exe", t);

    t = Clock::now();
    const bool top_on = d.set_topmost(w, true);
    const bool is_top = (GetWindowLongW(reinterpret_cast<HWND>(w), GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
    const bool top_off = d.set_topmost(w, false);
    const bool not_top = (GetWindowLongW(reinterpret_cast<HWND>(w), GWL_EXSTYLE) & WS_EX_TOPMOST) == 0;
    report(top_on && is_top && top_off && not_top, "set_topmost on/off", "WS_EX_TOPMOST set, then cleared", t);

    // ---- capture: a window just raised paints a moment later, so look again
    // until the pattern shows.
    t = Clock::now();
    Image shot;
    std::optional<Rect> first;
    bool pattern_ok = false;
    std::string capture_error;
    poll(
        [&] {
            try {
                shot = d.capture(*rect);
            } catch (const DesktopError& e) {
                capture_error = e.what();
                return true;
            }
            first = find_pattern(shot);
            pattern_ok = first.has_value();
            return pattern_ok;
        },
        2000);
    if (!capture_error.empty()) {
        report(false, "capture", capture_error, t);
    }
    if (!shot.empty()) {
        const std::string where = first ? "squares at " + std::to_string(first->left) + "," +
                                              std::to_string(first->top) + " in the window, exact colours"
                                        : "not found";
        report(pattern_ok, "capture + known pattern", where, t);
    }
    if (first) {
        // The client's top-left corner is where the window's frame ends.
        t = Clock::now();
        const Point origin{rect->left + first->left - PATTERN_LEFT, rect->top + first->top - PATTERN_TOP};
        const Point target{origin.x + PATTERN_LEFT + SQUARE * 2 + 7, origin.y + PATTERN_TOP + 11};
        const bool moved = d.set_cursor_pos(target);
        const bool at_once = d.cursor_pos() == target;
        // Windows moves the cursor before SetCursorPos returns; Wine may show
        // the move a little later, when the X server has warped the pointer.
        const bool arrived = at_once || poll([&] { return d.cursor_pos() == target; }, 1000);
        const auto cursor = d.cursor_pos();
        report(moved && arrived, "set_cursor_pos / cursor_pos",
               cursor ? std::to_string(cursor->x) + "," + std::to_string(cursor->y) : "none", t);
        if (arrived && !at_once) {
            note("cursor_pos after set_cursor_pos",
                 "the new position showed " + std::to_string(ms_since(t)) + " ms later, not at once");
        }

        settle_pointer(target, {w, impostor});
        t = Clock::now();
        keep_foreground();
        log.mark();
        d.left_click(target);
        const std::string click = "click " + std::to_string(target.x) + " " + std::to_string(target.y);
        report(log.wait_for(click), "left_click at a point", "test window logged \"" + click + "\"", t);
    }
    t = Clock::now();
    const Image off = d.capture({virt.left - 8, virt.top - 8, virt.left + 8, virt.top + 8});
    const bool black = off.at(0, 0) == Rgb{} && off.at(7, 7) == Rgb{};
    if (black) {
        report(true, "capture off every monitor", "black", t);
    } else {
        note("capture off every monitor", "not black: (" + std::to_string(off.at(0, 0).r) + "," +
                                              std::to_string(off.at(0, 0).g) + "," + std::to_string(off.at(0, 0).b) +
                                              ")");
    }

    // ---- wheel and keys
    t = Clock::now();
    keep_foreground();
    log.mark();
    d.wheel(-2);
    d.wheel(1);
    const bool wheel_ok = log.wait_for("wheel -240") && log.wait_for("wheel 120");
    report(wheel_ok, "wheel down 2, up 1", "logged -240 and 120", t);

    t = Clock::now();
    keep_foreground();
    log.mark();
    const std::string ascii = "Nivora 1.3 ok!";
    for (unsigned char c : ascii) {
        d.type_char(c);
    }
    const bool typed = poll([&] { return log.typed() == ascii; }, 3000);
    report(typed, "type_char ASCII", "logged \"" + log.typed() + "\"", t);

    t = Clock::now();
    keep_foreground();
    log.mark();
    const std::string wide = "\xe5\xbc\xa0\xf0\x9f\x98\x80";  // 张 and an emoji outside the BMP
    d.type_char(U'\u5f20');
    d.type_char(U'\U0001F600');
    const bool typed_wide = poll([&] { return log.typed() == wide; }, 2000);
    report(typed_wide, "type_char CJK and non-BMP", "logged \"" + log.typed() + "\"", t);

    struct KeyCase {
        Key key;
        const char* name;
        const char* line;
    };
    const KeyCase keys[] = {{Key::SELECT_ALL, "Ctrl+A", "key 0x41 ctrl"},
                            {Key::DEL, "Delete", "key 0x2E"},
                            {Key::BACKSPACE, "Backspace", "key 0x08"},
                            {Key::ENTER, "Enter", "key 0x0D"}};
    for (const auto& k : keys) {
        t = Clock::now();
        keep_foreground();
        log.mark();
        d.send_key(k.key);
        report(log.wait_for(k.line), std::string("send_key ") + k.name, std::string("logged \"") + k.line + "\"", t);
    }

    // ---- paste through the clipboard, as the actions do
    t = Clock::now();
    const std::string users_text =
        "\xe7\x94\xa8\xe6\x88\xb7\xe7\x9a\x84\xe6\x96\x87\xe5\xad\x97 keep";  // 用户的文字 keep
    const bool seeded = d.set_clipboard_text(users_text);
    report(seeded && d.clipboard_text() == users_text, "clipboard set/get", "the user's text", t);

    t = Clock::now();
    // 张三 你好，我是Nivora
    const std::string chinese = "\xe5\xbc\xa0\xe4\xb8\x89 \xe4\xbd\xa0\xe5\xa5\xbd\xef\xbc\x8c\xe6\x88\x91\xe6\x98\xaf"
                                "Nivora";
    keep_foreground();
    log.mark();
    const std::string saved = d.clipboard_text().value_or("");
    const bool put = d.set_clipboard_text(chinese);
    sleep_ms(150);
    d.send_key(Key::PASTE);
    const bool pasted = log.wait_for("key 0x56 ctrl") && log.wait_for("paste " + chinese);
    const long long paste_ms = ms_since(t);
    if (!saved.empty()) {
        d.set_clipboard_text(saved);
    }
    report(put && pasted, "paste Chinese (Ctrl+V)",
           "logged \"paste " + chinese + "\" after " + std::to_string(paste_ms) + " ms", t);
    t = Clock::now();
    const auto restored = d.clipboard_text();
    report(restored == users_text, "clipboard restored", "\"" + restored.value_or("<none>") + "\"", t);

    // ---- files
    t = Clock::now();
    report(d.is_file_open_elsewhere(args.held), "file held without sharing", args.held + " is open elsewhere", t);
    t = Clock::now();
    report(!d.is_file_open_elsewhere(args.free), "free file", args.free + " is free", t);
    t = Clock::now();
    report(!d.is_file_open_elsewhere(args.free + ".missing"), "missing file", "counts as free", t);
    t = Clock::now();
    report(!d.open_with_default_program(args.free + ".missing"), "open_with_default_program",
           "refused for a missing file", t);

    // ---- key state
    t = Clock::now();
    const auto f9_idle = d.key_down(VK_F9_CODE);
    send_vk(VK_F9, false);
    const bool f9_down = poll([&] { return d.key_down(VK_F9_CODE) == true; }, 1000);
    send_vk(VK_F9, true);
    const bool f9_up = poll([&] { return d.key_down(VK_F9_CODE) == false; }, 1000);
    report(f9_idle == false && f9_down && f9_up, "key_down(F9)", "up, down after key-down, up after key-up", t);
    t = Clock::now();
    report(d.key_down(VK_LBUTTON_CODE) == false, "key_down(left button)", "up", t);

    // ---- minimise, restore, switch
    t = Clock::now();
    ShowWindow(reinterpret_cast<HWND>(w), SW_MINIMIZE);
    const bool minimised = poll([&] { return d.is_minimized(w); }, 2000);
    const auto min_rect = d.window_rect(w);
    const auto kept = d.restored_rect(w);
    const std::string min_detail = "window_rect " + rect_text(min_rect) + ", restored " + rect_text(kept);
    if (minimised && kept != args.rect && kept == min_rect && running_on_wine()) {
        // Wine answers GetWindowPlacement for another process's window with its
        // current rectangle; Windows keeps the restored one.
        note("minimised: restored_rect", min_detail + " (Wine: placement of another process's window)");
    } else {
        report(minimised && kept == args.rect, "minimised: restored_rect", min_detail, t);
    }
    t = Clock::now();
    d.restore(w);
    const bool back = poll([&] { return !d.is_minimized(w) && d.window_rect(w) == args.rect; }, 2000);
    report(back, "restore", rect_text(d.window_rect(w)), t);
    t = Clock::now();
    d.set_foreground(impostor);
    poll([&] { return d.foreground() == impostor; }, 1000);
    d.switch_to(w);
    report(poll([&] { return d.foreground() == w; }, 2000), "switch_to", "foreground back on weixin.exe", t);

    t = Clock::now();
    const WindowInfo info = describe(d, w);
    report(info.id == w && info.title == MAIN_TITLE && info.caption && info.visible, "describe",
           info.title + " [" + info.process_image + "] " + rect_text(info.rect), t);

    // ---- close
    t = Clock::now();
    log.mark();
    const bool posted = d.post_close(w) && d.post_close(impostor);
    const bool closed = log.wait_for("closed", 5000) && poll([&] { return !d.is_window(w); }, 5000);
    report(posted && closed, "post_close", "window gone", t);
    t = Clock::now();
    report(poll([&] { return !d.is_file_open_elsewhere(args.held); }, 5000), "held file released",
           args.held + " is free after the close", t);

    std::printf("%s: %d failed, %lld ms in all\n", g_failures == 0 ? "probe passed" : "probe FAILED", g_failures,
                ms_since(total));
    return g_failures == 0 ? 0 : 1;
}
