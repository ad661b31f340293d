// The simulated chat client hosted as a real Windows program, for driving the
// packaged Nivora.exe under Wine through its real backend: each of the
// client's windows becomes a top-level window with its title, place and size,
// painted from the client's pixels; real clicks, wheel turns, characters, keys
// and pastes from the real clipboard go to the client as the simulated
// desktop's own input does. Every application it sends goes to the journal.
//
//   Weixin.exe --scenario FILE --journal FILE [--ready FILE] [--keep-scale]
//              [--text-service DIR] [--events FILE]
//
// Without --keep-scale the client's scale follows the screen's DPI. With
// --text-service it also answers, for a test, which texts it drew in an image
// captured from the screen (host_text.h). --events logs every input the
// client received, one line each.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "host_text.h"
#include "platform/os/process.h"
#include "platform/os/windows_api.h"
#include "sim/sim_desktop.h"
#include "sim/sim_ocr.h"
#include "sim/wechat/client.h"
#include "sim/wechat/scenario.h"
#include "utils/clock.h"
#include "utils/paths.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace sim = nivora::sim;
namespace simwx = nivora::sim::wechat;
using nivora::platform::Key;
using nivora::platform::Point;
using nivora::platform::Rect;
using nivora::platform::WindowId;

constexpr const wchar_t* WINDOW_CLASS = L"NivoraSimulatedClientWindow";
constexpr UINT FRAME_MS = 25;

using nivora::platform::narrow;
using nivora::platform::widen;

// One client window shown as a real one.
struct Mirror {
    HWND hwnd = nullptr;
    std::string title;
    Rect rect;
    bool shown = false;
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;  // 0x00RRGGBB, top row first
};

// The client on its simulated desktop, and the real windows that show it.
class Host {
public:
    Host(sim::SimDesktop& desktop, std::shared_ptr<simwx::WeChatClient> client)
        : desktop_(desktop), client_(std::move(client))
    {
    }

    // Brings the real windows in line with the client's: new and gone
    // windows, titles, places, pixels, stacking and the foreground.
    void sync()
    {
        const std::vector<WindowId> ids = desktop_.windows_of(*client_);
        for (auto it = mirrors_.begin(); it != mirrors_.end();) {
            if (std::find(ids.begin(), ids.end(), it->first) == ids.end()) {
                by_hwnd_.erase(it->second.hwnd);
                DestroyWindow(it->second.hwnd);
                it = mirrors_.erase(it);
            } else {
                ++it;
            }
        }
        for (WindowId id : ids) {
            update(id);
        }
        follow_foreground();
        restack(ids);
    }

    // Appends the client's inputs since the last call to `out`.
    void log_events(std::ostream& out)
    {
        const auto& events = client_->events();
        for (; logged_ < events.size(); ++logged_) {
            const auto& e = events[logged_];
            out << e.time << ' ' << e.window << ' ' << e.kind << ' ' << e.at.x << ',' << e.at.y << ' ' << e.detail
                << '\n';
        }
        out.flush();
    }

    std::optional<WindowId> sim_of(HWND hwnd) const
    {
        const auto it = by_hwnd_.find(hwnd);
        return it == by_hwnd_.end() ? std::nullopt : std::optional<WindowId>(it->second);
    }

    LRESULT handle(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
    {
        const std::optional<WindowId> id = sim_of(hwnd);
        if (!id) {
            return DefWindowProcW(hwnd, msg, wp, lp);
        }
        switch (msg) {
        case WM_NCCALCSIZE:
            // The client draws its own title bar: the whole window is its area.
            return wp ? 0 : DefWindowProcW(hwnd, msg, wp, lp);
        case WM_ERASEBKGND: return 1;
        case WM_MOUSEACTIVATE:
            if (!desktop_.has_caption(*id)) {
                return MA_NOACTIVATE;
            }
            break;
        case WM_PAINT: paint(hwnd, mirrors_.at(*id)); return 0;
        case WM_ACTIVATE: activated(*id, LOWORD(wp) != WA_INACTIVE, reinterpret_cast<HWND>(lp)); break;
        case WM_LBUTTONDOWN: click(*id, {GET_X(lp), GET_Y(lp)}); return 0;
        case WM_MOUSEWHEEL: wheel(lp, GET_WHEEL_DELTA_WPARAM(wp)); return 0;
        case WM_CHAR: character(*id, static_cast<wchar_t>(wp)); return 0;
        case WM_KEYDOWN:
            if (key(*id, static_cast<UINT>(wp))) {
                return 0;
            }
            break;
        case WM_CLOSE:
            desktop_.post_close(*id);
            sync();
            return 0;
        default: break;
        }
        return DefWindowProcW(hwnd, msg, wp, lp);
    }

private:
    static int GET_X(LPARAM lp) { return static_cast<short>(LOWORD(lp)); }
    static int GET_Y(LPARAM lp) { return static_cast<short>(HIWORD(lp)); }

    void update(WindowId id)
    {
        auto it = mirrors_.find(id);
        if (it == mirrors_.end()) {
            it = mirrors_.emplace(id, create(id)).first;
        }
        Mirror& m = it->second;
        const std::string title = desktop_.window_title(id);
        if (title != m.title) {
            m.title = title;
            SetWindowTextW(m.hwnd, widen(title).c_str());
        }
        const Rect rect = desktop_.window_rect(id).value_or(m.rect);
        if (!(rect == m.rect)) {
            m.rect = rect;
            SetWindowPos(m.hwnd, nullptr, rect.left, rect.top, rect.width(), rect.height(),
                         SWP_NOZORDER | SWP_NOACTIVATE);
        }
        const bool shown = desktop_.is_visible(id) && !desktop_.is_minimized(id);
        const bool changed = shown && repaint(id, m);
        if (shown != m.shown) {
            m.shown = shown;
            ShowWindow(m.hwnd, shown ? SW_SHOWNA : SW_HIDE);
        }
        if (changed) {
            // Painted now, not when the queue is idle: the screen must show
            // what the client holds before anyone reads it.
            InvalidateRect(m.hwnd, nullptr, FALSE);
            UpdateWindow(m.hwnd);
        }
    }

    Mirror create(WindowId id)
    {
        Mirror m;
        m.rect = desktop_.window_rect(id).value_or(Rect{});
        m.title = desktop_.window_title(id);
        const bool caption = desktop_.has_caption(id);
        // Captioned windows are application windows; the others (the "+"
        // menu, the tag list) are owned pop-ups without a caption.
        const DWORD style = caption ? (WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX) : WS_POPUP;
        // A pop-up never takes the focus: keys go on to the window it belongs to.
        DWORD ex = caption ? WS_EX_APPWINDOW : (WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE);
        if (desktop_.is_topmost(id)) {
            ex |= WS_EX_TOPMOST;
        }
        HWND owner = nullptr;
        if (const WindowId o = desktop_.window_owner(id); o != 0 && mirrors_.contains(o)) {
            owner = mirrors_.at(o).hwnd;
        }
        m.hwnd = CreateWindowExW(ex, WINDOW_CLASS, widen(m.title).c_str(), style, m.rect.left, m.rect.top,
                                 m.rect.width(), m.rect.height(), owner, nullptr, GetModuleHandleW(nullptr), nullptr);
        by_hwnd_[m.hwnd] = id;
        // The frame is gone from the client area; make Windows measure again.
        SetWindowPos(m.hwnd, nullptr, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
        return m;
    }

    // The client's pixels for the window; true when they changed.
    bool repaint(WindowId id, Mirror& m)
    {
        const nivora::platform::Image image = desktop_.render_window(id);
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(image.width) * image.height);
        for (std::size_t i = 0; i < pixels.size(); ++i) {
            const std::uint8_t* p = &image.rgb[i * 3];
            pixels[i] = (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
        }
        if (image.width == m.width && image.height == m.height && pixels == m.pixels) {
            return false;
        }
        m.width = image.width;
        m.height = image.height;
        m.pixels = std::move(pixels);
        return true;
    }

    static void paint(HWND hwnd, const Mirror& m)
    {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        if (!m.pixels.empty()) {
            BITMAPINFO info{};
            info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
            info.bmiHeader.biWidth = m.width;
            info.bmiHeader.biHeight = -m.height;  // top row first
            info.bmiHeader.biPlanes = 1;
            info.bmiHeader.biBitCount = 32;
            info.bmiHeader.biCompression = BI_RGB;
            SetDIBitsToDevice(dc, 0, 0, static_cast<DWORD>(m.width), static_cast<DWORD>(m.height), 0, 0, 0,
                              static_cast<UINT>(m.height), m.pixels.data(), &info, DIB_RGB_COLORS);
        }
        EndPaint(hwnd, &ps);
    }

    // The real stacking of the shown windows follows the client's. A window
    // shown later keeps its old place in the real stack, and activation
    // raises a window, so the two are compared rather than assumed.
    void restack(const std::vector<WindowId>& ids)
    {
        std::vector<HWND> wanted;
        for (WindowId id : ids) {
            if (mirrors_.at(id).shown) {
                wanted.push_back(mirrors_.at(id).hwnd);
            }
        }
        std::vector<HWND> real;
        for (HWND h = GetTopWindow(nullptr); h != nullptr; h = GetWindow(h, GW_HWNDNEXT)) {
            if (by_hwnd_.contains(h) && IsWindowVisible(h)) {
                real.push_back(h);
            }
        }
        if (real == wanted) {
            return;
        }
        for (auto it = wanted.rbegin(); it != wanted.rend(); ++it) {
            SetWindowPos(*it, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        }
    }

    // A window the client brings forward by itself (a new window, a closed
    // one's owner) comes forward for real.
    void follow_foreground()
    {
        const WindowId fg = desktop_.foreground();
        if (fg == foreground_) {
            return;
        }
        foreground_ = fg;
        if (const auto it = mirrors_.find(fg); it != mirrors_.end() && it->second.shown) {
            SetForegroundWindow(it->second.hwnd);
        }
    }

    void activated(WindowId id, bool active, HWND other)
    {
        if (active) {
            if (desktop_.foreground() != id) {
                desktop_.set_foreground(id);
            }
            foreground_ = id;
        } else if (!sim_of(other)) {
            // Another program has the foreground: none of the client's windows.
            desktop_.force_foreground(0);
            foreground_ = 0;
        }
    }

    Point screen_point(WindowId id, Point local) const
    {
        const Rect& r = mirrors_.at(id).rect;
        return {r.left + local.x, r.top + local.y};
    }

    void click(WindowId id, Point local)
    {
        const Point p = screen_point(id, local);
        if (desktop_.window_at(p) != id) {
            desktop_.bring_to_top(id);
        }
        desktop_.left_click(p);
        sync();
    }

    void wheel(LPARAM lp, int delta)
    {
        desktop_.set_cursor_pos({GET_X(lp), GET_Y(lp)});
        wheel_rest_ += delta;
        const int notches = wheel_rest_ / WHEEL_DELTA;
        wheel_rest_ -= notches * WHEEL_DELTA;
        if (notches != 0) {
            desktop_.wheel(notches);
            sync();
        }
    }

    void character(WindowId id, wchar_t unit)
    {
        char32_t c = unit;
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            high_surrogate_ = unit;
            return;
        }
        if (unit >= 0xDC00 && unit <= 0xDFFF) {
            if (high_surrogate_ == 0) {
                return;
            }
            c = 0x10000 + ((static_cast<char32_t>(high_surrogate_) - 0xD800) << 10) + (unit - 0xDC00);
            high_surrogate_ = 0;
        }
        // Control characters come with their key: Enter, Backspace, Ctrl+A, Ctrl+V.
        if (c < 0x20 || c == 0x7F) {
            return;
        }
        focus(id);
        desktop_.type_char(c);
        sync();
    }

    // The keys the client knows; false for any other.
    bool key(WindowId id, UINT vk)
    {
        const bool ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
        std::optional<Key> k;
        if (vk == VK_RETURN) {
            k = Key::ENTER;
        } else if (vk == VK_BACK) {
            k = Key::BACKSPACE;
        } else if (vk == VK_DELETE) {
            k = Key::DEL;
        } else if (ctrl && vk == 'A') {
            k = Key::SELECT_ALL;
        } else if (ctrl && vk == 'V') {
            // The paste takes what the real clipboard holds now.
            desktop_.set_clipboard_text(real_clipboard_text(mirrors_.at(id).hwnd));
            k = Key::PASTE;
        }
        if (!k) {
            return false;
        }
        focus(id);
        desktop_.send_key(*k);
        sync();
        return true;
    }

    void focus(WindowId id)
    {
        if (desktop_.foreground() != id) {
            desktop_.set_foreground(id);
            foreground_ = id;
        }
    }

    static std::string real_clipboard_text(HWND owner)
    {
        std::wstring out;
        bool open = false;
        for (int i = 0; i < 50 && !(open = OpenClipboard(owner)); ++i) {
            Sleep(10);
        }
        if (!open) {
            return {};
        }
        if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
            if (const auto* text = static_cast<const wchar_t*>(GlobalLock(data))) {
                out = text;
                GlobalUnlock(data);
            }
        }
        CloseClipboard();
        return narrow(out);
    }

    sim::SimDesktop& desktop_;
    std::shared_ptr<simwx::WeChatClient> client_;
    std::map<WindowId, Mirror> mirrors_;
    std::map<HWND, WindowId> by_hwnd_;
    WindowId foreground_ = 0;
    int wheel_rest_ = 0;
    std::size_t logged_ = 0;
    wchar_t high_surrogate_ = 0;
};

Host* g_host = nullptr;

LRESULT CALLBACK window_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    if (g_host != nullptr) {
        return g_host->handle(hwnd, msg, wp, lp);
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

// Answers a waiting text request, if any.
void serve_text_request(const std::filesystem::path& dir, sim::SimOcr& reader)
{
    namespace ht = nivora::host_text;
    std::error_code ec;
    const std::filesystem::path request = dir / ht::REQUEST;
    if (!std::filesystem::exists(request, ec)) {
        return;
    }
    const std::string bytes = ht::read_file(request);
    std::filesystem::remove(request, ec);
    const auto image = ht::decode_image(bytes);
    ht::write_file(dir / ht::RESPONSE, image ? ht::encode_items(reader.read(*image)) : std::string());
}

// The colour of the empty desktop, so that the client's desktop has the same
// and a capture of the whole screen matches it.
nivora::platform::Rgb desktop_colour()
{
    HDC screen = GetDC(nullptr);
    const COLORREF c = GetPixel(screen, 1, 1);
    ReleaseDC(nullptr, screen);
    return {GetRValue(c), GetGValue(c), GetBValue(c)};
}

double screen_scale()
{
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi / 96.0 : 1.0;
}

}  // namespace

int main(int argc, char** argv)
{
    namespace np = nivora::platform;
    const std::vector<std::string> args = np::program_arguments(argc, argv);
    const auto scenario_file = np::argument_value(args, "--scenario");
    const auto journal_file = np::argument_value(args, "--journal");
    if (!scenario_file || !journal_file) {
        std::cerr << "usage: Weixin.exe --scenario FILE --journal FILE [--ready FILE] [--keep-scale]\n";
        return 2;
    }
    // Physical pixels everywhere, as the client's own drawing is.
    SetProcessDPIAware();
    simwx::Scenario scenario;
    try {
        scenario = simwx::load_scenario(nivora::utils::to_path(*scenario_file));
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 2;
    }
    if (!np::has_argument(args, "--keep-scale")) {
        scenario.scale = screen_scale();
    }
    // Wine's virtual desktop has no taskbar: the work area is the whole screen.
    scenario.monitors = {{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}};
    scenario.taskbar_height = 0;

    WNDCLASSW wc{};
    wc.lpfnWndProc = window_proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = WINDOW_CLASS;
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    RegisterClassW(&wc);

    sim::SimConfig config = simwx::desktop_config(scenario);
    config.wallpaper = desktop_colour();
    sim::SimDesktop desktop(nivora::utils::system_clock(), config);
    auto client = simwx::WeChatClient::launch(desktop, scenario, simwx::Journal(nivora::utils::to_path(*journal_file)));
    Host host(desktop, client);
    sim::SimOcr reader(desktop, *client);
    const auto text_service = np::argument_value(args, "--text-service");
    std::ofstream events;
    if (const auto file = np::argument_value(args, "--events")) {
        events.open(nivora::utils::to_path(*file), std::ios::app);
    }
    g_host = &host;
    host.sync();
    if (const auto ready = np::argument_value(args, "--ready")) {
        std::ofstream(nivora::utils::to_path(*ready)) << "ready scale=" << scenario.scale << "\n";
    }

    SetTimer(nullptr, 0, FRAME_MS, nullptr);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (msg.message == WM_TIMER && msg.hwnd == nullptr) {
            host.sync();
            if (events.is_open()) {
                host.log_events(events);
            }
            if (text_service) {
                serve_text_request(nivora::utils::to_path(*text_service), reader);
            }
            continue;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    g_host = nullptr;
    return 0;
}
