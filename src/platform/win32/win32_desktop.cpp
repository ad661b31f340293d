// The real desktop on Windows. Besides the process facts (platform/os), the
// only file of the program that includes <windows.h>; the desktop's texts
// cross into UTF-16 here and nowhere else.
#include "platform/win32/win32_desktop.h"

#include "platform/os/windows_api.h"
// shellapi.h needs the types of windows.h before it.
#include <shellapi.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace nivora::platform {
namespace {

const char* const CAPTURE_FAILED = "截屏失败：系统没有给出屏幕画面";
const char* const INPUT_REFUSED = "模拟鼠标键盘被系统拒绝（微信是否以管理员身份运行？）";

constexpr DWORD PER_MONITOR_AWARE = 2;  // PROCESS_PER_MONITOR_DPI_AWARE
constexpr int CLIPBOARD_TRIES = 10;     // another program may hold the clipboard for a moment
constexpr DWORD CLIPBOARD_RETRY_MS = 10;

HWND to_hwnd(WindowId w) { return reinterpret_cast<HWND>(static_cast<std::intptr_t>(w)); }
WindowId to_id(HWND h) { return static_cast<WindowId>(reinterpret_cast<std::intptr_t>(h)); }

std::wstring to_wide(const std::string& s) { return widen(s); }

std::string to_utf8(const wchar_t* s, int len)
{
    return len > 0 ? narrow(std::wstring_view(s, static_cast<std::size_t>(len))) : std::string();
}

Rect to_rect(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }

// A function of a system DLL that older Windows versions lack. Going through
// void(*)() keeps the cast from FARPROC free of function-type warnings.
template <typename Fn> Fn system_function(const wchar_t* dll, const char* name)
{
    HMODULE module = GetModuleHandleW(dll);
    if (module == nullptr) {
        module = LoadLibraryW(dll);
    }
    if (module == nullptr) {
        return nullptr;
    }
    return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

INPUT key_input(WORD vk, bool up)
{
    INPUT in{};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = vk;
    in.ki.wScan = static_cast<WORD>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
    in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    if (vk == VK_DELETE) {
        in.ki.dwFlags |= KEYEVENTF_EXTENDEDKEY;
    }
    return in;
}

INPUT unicode_input(wchar_t unit, bool up)
{
    INPUT in{};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = 0;
    in.ki.wScan = unit;
    in.ki.dwFlags = KEYEVENTF_UNICODE | (up ? KEYEVENTF_KEYUP : 0);
    return in;
}

INPUT mouse_input(DWORD flags, DWORD data = 0)
{
    INPUT in{};
    in.type = INPUT_MOUSE;
    in.mi.dwFlags = flags;
    in.mi.mouseData = data;
    return in;
}

// When this process last injected input, on the GetTickCount clock: input
// that the system saw later was the person's.
std::atomic<DWORD> last_injected_tick{0};
// Our own input may reach the system's input time a little after SendInput returns.
constexpr DWORD OWN_INPUT_SLACK_MS = 150;

void note_injected() { last_injected_tick.store(GetTickCount()); }

void send(std::vector<INPUT> inputs)
{
    const UINT n = static_cast<UINT>(inputs.size());
    const UINT sent = SendInput(n, inputs.data(), sizeof(INPUT));
    note_injected();
    if (sent != n) {
        throw DesktopError(INPUT_REFUSED);
    }
}

// The mandatory integrity level of a process's token: the last
// sub-authority of its label's SID.
std::optional<int> token_integrity(HANDLE process)
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(process, TOKEN_QUERY, &token)) {
        return std::nullopt;
    }
    std::optional<int> level;
    DWORD size = 0;
    GetTokenInformation(token, TokenIntegrityLevel, nullptr, 0, &size);
    if (size > 0) {
        std::vector<std::uint8_t> buf(size);
        if (GetTokenInformation(token, TokenIntegrityLevel, buf.data(), size, &size)) {
            const auto* label = reinterpret_cast<const TOKEN_MANDATORY_LABEL*>(buf.data());
            const PSID sid = label->Label.Sid;
            const UCHAR count = *GetSidSubAuthorityCount(sid);
            if (count > 0) {
                level = static_cast<int>(*GetSidSubAuthority(sid, static_cast<DWORD>(count - 1)));
            }
        }
    }
    CloseHandle(token);
    return level;
}

// ---- the clipboard's formats

// Formats whose handles are not plain memory (bitmaps, palettes, metafiles,
// owner-drawn and GDI-object ranges): they cannot be copied and put back.
bool is_memory_format(UINT format)
{
    switch (format) {
    case CF_BITMAP:
    case CF_METAFILEPICT:
    case CF_PALETTE:
    case CF_ENHMETAFILE:
    case CF_OWNERDISPLAY:
    case CF_DSPBITMAP:
    case CF_DSPMETAFILEPICT:
    case CF_DSPENHMETAFILE: return false;
    default: break;
    }
    return !(format >= CF_GDIOBJFIRST && format <= CF_GDIOBJLAST);
}

// Larger content is not kept: a copied video frame is not worth the memory.
constexpr SIZE_T MAX_CLIPBOARD_ITEM = 64u * 1024u * 1024u;

std::string format_name(UINT format)
{
    if (format < 0xC000) {
        return {};
    }
    wchar_t buf[256];
    const int n = GetClipboardFormatNameW(format, buf, 256);
    return n > 0 ? to_utf8(buf, n) : std::string();
}

// Puts bytes on the open clipboard under a format; false when refused.
bool put_bytes(UINT format, const void* data, SIZE_T size)
{
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size == 0 ? 1 : size);
    if (block == nullptr) {
        return false;
    }
    void* p = GlobalLock(block);
    if (p == nullptr) {
        GlobalFree(block);
        return false;
    }
    if (size > 0) {
        std::memcpy(p, data, size);
    }
    GlobalUnlock(block);
    if (SetClipboardData(format, block) == nullptr) {
        GlobalFree(block);  // still ours when the clipboard did not take it
        return false;
    }
    return true;
}

// Marks what is on the open clipboard as kept out of the clipboard history,
// the cloud clipboard and clipboard monitors (registered formats that
// Windows 10 and later read).
void mark_private()
{
    const DWORD zero = 0;
    if (UINT f = RegisterClipboardFormatW(L"ExcludeClipboardContentFromMonitorProcessing")) {
        put_bytes(f, &zero, sizeof zero);
    }
    if (UINT f = RegisterClipboardFormatW(L"CanIncludeInClipboardHistory")) {
        put_bytes(f, &zero, sizeof zero);
    }
    if (UINT f = RegisterClipboardFormatW(L"CanUploadToCloudClipboard")) {
        put_bytes(f, &zero, sizeof zero);
    }
}

// The clipboard wants an owner window: data set with none may be lost when
// another program empties the clipboard. The owner is a message-only window
// on a thread of its own that pumps messages, so a program that empties the
// clipboard and waits for the owner to answer never waits on the engine.
class ClipboardOwner {
public:
    ClipboardOwner() : thread_([this] { run(); })
    {
        std::unique_lock<std::mutex> lock(mutex_);
        ready_.wait(lock, [this] { return started_; });
    }
    ~ClipboardOwner()
    {
        if (window_ != nullptr) {
            PostMessageW(window_, WM_CLOSE, 0, 0);
        }
        thread_.join();
    }
    ClipboardOwner(const ClipboardOwner&) = delete;
    ClipboardOwner& operator=(const ClipboardOwner&) = delete;

    // Null when the window could not be made; the clipboard then opens without one.
    HWND window() const { return window_; }

private:
    static LRESULT CALLBACK on_message(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
    {
        if (message == WM_DESTROY) {
            PostQuitMessage(0);
            return 0;
        }
        return DefWindowProcW(hwnd, message, wparam, lparam);
    }

    void run()
    {
        const HINSTANCE module = GetModuleHandleW(nullptr);
        WNDCLASSEXW cls{};
        cls.cbSize = sizeof(cls);
        cls.lpfnWndProc = &ClipboardOwner::on_message;
        cls.hInstance = module;
        cls.lpszClassName = CLASS_NAME;
        RegisterClassExW(&cls);  // fails harmlessly when an earlier owner registered it
        HWND window = CreateWindowExW(0, CLASS_NAME, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, module, nullptr);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            window_ = window;
            started_ = true;
        }
        ready_.notify_all();
        if (window == nullptr) {
            return;
        }
        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
            DispatchMessageW(&msg);
        }
    }

    static constexpr const wchar_t* CLASS_NAME = L"NivoraClipboardOwner";
    std::mutex mutex_;
    std::condition_variable ready_;
    bool started_ = false;
    HWND window_ = nullptr;
    std::thread thread_;
};

bool open_clipboard(HWND owner)
{
    for (int i = 0; i < CLIPBOARD_TRIES; ++i) {
        if (OpenClipboard(owner)) {
            return true;
        }
        Sleep(CLIPBOARD_RETRY_MS);
    }
    return false;
}

class ScreenDc {
public:
    ScreenDc() : dc_(GetDC(nullptr)) {}
    ~ScreenDc()
    {
        if (dc_ != nullptr) {
            ReleaseDC(nullptr, dc_);
        }
    }
    ScreenDc(const ScreenDc&) = delete;
    ScreenDc& operator=(const ScreenDc&) = delete;
    HDC get() const { return dc_; }

private:
    HDC dc_;
};

class Win32Desktop final : public Desktop {
public:
    std::vector<WindowId> top_windows() override
    {
        std::vector<WindowId> out;
        EnumWindows(
            [](HWND h, LPARAM param) -> BOOL {
                reinterpret_cast<std::vector<WindowId>*>(param)->push_back(to_id(h));
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&out));
        return out;
    }

    bool is_window(WindowId w) override { return IsWindow(to_hwnd(w)) != 0; }
    bool is_visible(WindowId w) override { return IsWindowVisible(to_hwnd(w)) != 0; }
    bool is_minimized(WindowId w) override { return IsIconic(to_hwnd(w)) != 0; }

    std::string window_title(WindowId w) override
    {
        wchar_t buf[512];
        const int n = GetWindowTextW(to_hwnd(w), buf, 512);
        return to_utf8(buf, n);
    }

    std::optional<Rect> window_rect(WindowId w) override
    {
        RECT r{};
        if (!GetWindowRect(to_hwnd(w), &r)) {
            return std::nullopt;
        }
        return to_rect(r);
    }

    std::optional<Rect> restored_rect(WindowId w) override
    {
        WINDOWPLACEMENT wp{};
        wp.length = sizeof(WINDOWPLACEMENT);
        if (!GetWindowPlacement(to_hwnd(w), &wp)) {
            return std::nullopt;
        }
        return to_rect(wp.rcNormalPosition);
    }

    WindowId window_owner(WindowId w) override { return to_id(GetWindow(to_hwnd(w), GW_OWNER)); }

    bool has_caption(WindowId w) override
    {
        const auto style = static_cast<std::uint32_t>(GetWindowLongW(to_hwnd(w), GWL_STYLE));
        return (style & static_cast<std::uint32_t>(WS_CAPTION)) != 0;
    }

    std::string process_image(WindowId w) override
    {
        DWORD pid = 0;
        GetWindowThreadProcessId(to_hwnd(w), &pid);
        if (pid == 0) {
            return {};
        }
        HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
        if (process == nullptr) {
            return {};
        }
        wchar_t buf[1024];
        DWORD size = 1024;
        std::string out;
        if (QueryFullProcessImageNameW(process, 0, buf, &size)) {
            out = to_utf8(buf, static_cast<int>(size));
        }
        CloseHandle(process);
        return out;
    }

    WindowId foreground() override { return to_id(GetForegroundWindow()); }
    bool set_foreground(WindowId w) override { return SetForegroundWindow(to_hwnd(w)) != 0; }
    bool bring_to_top(WindowId w) override { return BringWindowToTop(to_hwnd(w)) != 0; }

    bool switch_to(WindowId w) override
    {
        SwitchToThisWindow(to_hwnd(w), TRUE);
        return true;
    }

    bool restore(WindowId w) override
    {
        ShowWindow(to_hwnd(w), SW_RESTORE);  // returns the previous visibility, not success
        return IsWindow(to_hwnd(w)) != 0;
    }

    bool set_topmost(WindowId w, bool on) override
    {
        return SetWindowPos(to_hwnd(w), on ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                            SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE) != 0;
    }

    bool post_close(WindowId w) override { return PostMessageW(to_hwnd(w), WM_CLOSE, 0, 0) != 0; }

    DpiAwareness set_dpi_awareness() override
    {
        static std::atomic<bool> done{false};
        if (done.exchange(true)) {
            return DpiAwareness::ALREADY_SET;
        }
        using SetAwareness = HRESULT(WINAPI*)(int);
        if (auto set = system_function<SetAwareness>(L"shcore.dll", "SetProcessDpiAwareness")) {
            const HRESULT hr = set(static_cast<int>(PER_MONITOR_AWARE));
            if (hr == S_OK) {
                return DpiAwareness::PER_MONITOR;
            }
            return hr == E_ACCESSDENIED ? DpiAwareness::ALREADY_SET : DpiAwareness::REFUSED;
        }
        using SetAware = BOOL(WINAPI*)();
        if (auto set = system_function<SetAware>(L"user32.dll", "SetProcessDPIAware")) {
            return set() ? DpiAwareness::SYSTEM_FALLBACK : DpiAwareness::REFUSED;
        }
        return DpiAwareness::REFUSED;
    }

    std::optional<int> screen_dpi() override
    {
        ScreenDc dc;
        if (dc.get() == nullptr) {
            return std::nullopt;
        }
        const int dpi = GetDeviceCaps(dc.get(), LOGPIXELSX);
        return dpi > 0 ? std::optional<int>(dpi) : std::nullopt;
    }

    std::optional<int> system_dpi() override
    {
        using GetDpi = UINT(WINAPI*)();
        if (auto get = system_function<GetDpi>(L"user32.dll", "GetDpiForSystem")) {
            const UINT dpi = get();
            if (dpi > 0) {
                return static_cast<int>(dpi);
            }
        }
        return screen_dpi();
    }

    std::optional<int> window_dpi(WindowId w) override
    {
        using GetDpi = UINT(WINAPI*)(HWND);
        if (auto get = system_function<GetDpi>(L"user32.dll", "GetDpiForWindow")) {
            const UINT dpi = get(to_hwnd(w));
            if (dpi > 0) {
                return static_cast<int>(dpi);
            }
            return std::nullopt;
        }
        return system_dpi();
    }

    std::optional<Size> screen_size() override
    {
        const int w = GetSystemMetrics(SM_CXSCREEN);
        const int h = GetSystemMetrics(SM_CYSCREEN);
        if (w <= 0 || h <= 0) {
            return std::nullopt;
        }
        return Size{w, h};
    }

    std::optional<Rect> work_area() override
    {
        RECT r{};
        if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &r, 0)) {
            return std::nullopt;
        }
        return to_rect(r);
    }

    Rect virtual_screen() override
    {
        const int x = GetSystemMetrics(SM_XVIRTUALSCREEN);
        const int y = GetSystemMetrics(SM_YVIRTUALSCREEN);
        return {x, y, x + GetSystemMetrics(SM_CXVIRTUALSCREEN), y + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
    }

    std::optional<FrameMetrics> frame_metrics(int dpi) override
    {
        using GetMetrics = int(WINAPI*)(int, UINT);
        auto get = system_function<GetMetrics>(L"user32.dll", "GetSystemMetricsForDpi");
        if (get == nullptr || dpi <= 0) {
            return std::nullopt;
        }
        const UINT d = static_cast<UINT>(dpi);
        FrameMetrics m{get(SM_CYCAPTION, d), get(SM_CXSIZEFRAME, d), get(SM_CYSIZEFRAME, d), get(SM_CXPADDEDBORDER, d)};
        if (m.caption == 0 && m.size_frame_x == 0 && m.size_frame_y == 0 && m.padded_border == 0) {
            return std::nullopt;
        }
        return m;
    }

    Image capture(const Rect& r) override
    {
        if (r.empty()) {
            return {};
        }
        ScreenDc screen;
        if (screen.get() == nullptr) {
            throw DesktopError(CAPTURE_FAILED);
        }
        HDC memory = CreateCompatibleDC(screen.get());
        HBITMAP bitmap = CreateCompatibleBitmap(screen.get(), r.width(), r.height());
        Image out;
        bool ok = memory != nullptr && bitmap != nullptr;
        if (ok) {
            HGDIOBJ old = SelectObject(memory, bitmap);
            ok = BitBlt(memory, 0, 0, r.width(), r.height(), screen.get(), r.left, r.top, SRCCOPY | CAPTUREBLT) != 0;
            SelectObject(memory, old);
        }
        if (ok) {
            BITMAPINFO info{};
            info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
            info.bmiHeader.biWidth = r.width();
            info.bmiHeader.biHeight = -r.height();  // top-down rows
            info.bmiHeader.biPlanes = 1;
            info.bmiHeader.biBitCount = 32;
            info.bmiHeader.biCompression = BI_RGB;
            std::vector<std::uint8_t> bgra(static_cast<std::size_t>(r.width()) * r.height() * 4);
            ok = GetDIBits(memory, bitmap, 0, static_cast<UINT>(r.height()), bgra.data(), &info, DIB_RGB_COLORS) ==
                 r.height();
            if (ok) {
                out = Image(r.width(), r.height());
                // The fourth byte is undefined for screen pixels; it is dropped.
                for (std::size_t i = 0, j = 0; i < bgra.size(); i += 4, j += 3) {
                    out.rgb[j] = bgra[i + 2];
                    out.rgb[j + 1] = bgra[i + 1];
                    out.rgb[j + 2] = bgra[i];
                }
            }
        }
        if (bitmap != nullptr) {
            DeleteObject(bitmap);
        }
        if (memory != nullptr) {
            DeleteDC(memory);
        }
        if (!ok) {
            throw DesktopError(CAPTURE_FAILED);
        }
        return out;
    }

    std::optional<Point> cursor_pos() override
    {
        POINT p{};
        if (!GetCursorPos(&p)) {
            return std::nullopt;
        }
        return Point{p.x, p.y};
    }

    bool set_cursor_pos(Point p) override
    {
        const bool ok = SetCursorPos(p.x, p.y) != 0;
        note_injected();
        return ok;
    }

    void left_click(Point p) override
    {
        // The press and the release carry the point themselves: a click sent
        // "where the pointer is" lands where a late pointer event (or the
        // person at the mouse) put it instead.
        SetCursorPos(p.x, p.y);
        const Rect screen = virtual_screen();
        // With swapped buttons the system turns a left event into the
        // secondary click: the right one is the primary then.
        const bool swapped = mouse_buttons_swapped();
        const DWORD at = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_VIRTUALDESK;
        INPUT down = mouse_input(at | (swapped ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_LEFTDOWN));
        down.mi.dx = absolute_mouse_coordinate(p.x, screen.left, screen.width());
        down.mi.dy = absolute_mouse_coordinate(p.y, screen.top, screen.height());
        INPUT up = down;
        up.mi.dwFlags = at | (swapped ? MOUSEEVENTF_RIGHTUP : MOUSEEVENTF_LEFTUP);
        send({down, up});
    }

    bool mouse_buttons_swapped() override { return GetSystemMetrics(SM_SWAPBUTTON) != 0; }

    std::optional<double> seconds_since_user_input() override
    {
        LASTINPUTINFO info{};
        info.cbSize = sizeof info;
        if (!GetLastInputInfo(&info)) {
            return std::nullopt;
        }
        // The system's last input counts ours too: only input later than our
        // own last one is known to be the person's.
        const DWORD ours = last_injected_tick.load();
        if (ours != 0 && static_cast<LONG>(info.dwTime - ours) <= static_cast<LONG>(OWN_INPUT_SLACK_MS)) {
            return std::nullopt;
        }
        return static_cast<double>(GetTickCount() - info.dwTime) / 1000.0;
    }

    ScreenState screen_state() override
    {
        // The lock screen, the screensaver and UAC's prompt run on other
        // desktops; the input desktop then cannot be opened, or is not "Default".
        HDESK desk = OpenInputDesktop(0, FALSE, DESKTOP_READOBJECTS);
        if (desk == nullptr) {
            return ScreenState::LOCKED;
        }
        wchar_t name[64] = {};
        DWORD needed = 0;
        const bool named = GetUserObjectInformationW(desk, UOI_NAME, name, sizeof name, &needed) != 0;
        CloseDesktop(desk);
        if (!named) {
            return ScreenState::UNKNOWN;
        }
        return _wcsicmp(name, L"Default") == 0 ? ScreenState::AVAILABLE : ScreenState::LOCKED;
    }

    void keep_awake(bool on) override
    {
        SetThreadExecutionState(on ? (ES_CONTINUOUS | ES_SYSTEM_REQUIRED | ES_DISPLAY_REQUIRED) : ES_CONTINUOUS);
    }

    std::optional<int> integrity_level(WindowId w) override
    {
        DWORD pid = 0;
        GetWindowThreadProcessId(to_hwnd(w), &pid);
        if (pid == 0) {
            return std::nullopt;
        }
        HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
        if (process == nullptr) {
            return std::nullopt;
        }
        const auto level = token_integrity(process);
        CloseHandle(process);
        return level;
    }

    std::optional<int> own_integrity_level() override { return token_integrity(GetCurrentProcess()); }

    std::uint32_t process_id(WindowId w) override
    {
        DWORD pid = 0;
        GetWindowThreadProcessId(to_hwnd(w), &pid);
        return pid;
    }

    bool restores_maximized(WindowId w) override
    {
        WINDOWPLACEMENT wp{};
        wp.length = sizeof(WINDOWPLACEMENT);
        return GetWindowPlacement(to_hwnd(w), &wp) && IsIconic(to_hwnd(w)) && (wp.flags & WPF_RESTORETOMAXIMIZED) != 0;
    }

    std::optional<Rect> monitor_work_area(const Rect& r) override
    {
        const RECT rc{r.left, r.top, r.right, r.bottom};
        HMONITOR monitor = MonitorFromRect(&rc, MONITOR_DEFAULTTONEAREST);
        MONITORINFO info{};
        info.cbSize = sizeof info;
        if (monitor == nullptr || !GetMonitorInfoW(monitor, &info)) {
            return std::nullopt;
        }
        return to_rect(info.rcWork);
    }

    void wheel(int notches) override
    {
        if (notches == 0) {
            return;
        }
        send({mouse_input(MOUSEEVENTF_WHEEL, static_cast<DWORD>(notches * WHEEL_DELTA))});
    }

    void type_char(char32_t c) override
    {
        std::vector<INPUT> inputs;
        auto unit = [&inputs](wchar_t u) {
            inputs.push_back(unicode_input(u, false));
            inputs.push_back(unicode_input(u, true));
        };
        if (c >= 0x10000 && c <= 0x10FFFF) {
            const char32_t v = c - 0x10000;
            unit(static_cast<wchar_t>(0xD800 + (v >> 10)));
            unit(static_cast<wchar_t>(0xDC00 + (v & 0x3FF)));
        } else {
            unit(static_cast<wchar_t>(c));
        }
        send(std::move(inputs));
    }

    void send_key(Key k) override
    {
        auto chord = [](WORD vk) {
            return std::vector<INPUT>{key_input(VK_CONTROL, false), key_input(vk, false), key_input(vk, true),
                                      key_input(VK_CONTROL, true)};
        };
        auto single = [](WORD vk) { return std::vector<INPUT>{key_input(vk, false), key_input(vk, true)}; };
        switch (k) {
        case Key::SELECT_ALL: send(chord('A')); break;
        case Key::PASTE: send(chord('V')); break;
        case Key::DEL: send(single(VK_DELETE)); break;
        case Key::BACKSPACE: send(single(VK_BACK)); break;
        case Key::ENTER: send(single(VK_RETURN)); break;
        }
    }

    std::optional<bool> key_down(int vk) override
    {
        return (static_cast<unsigned short>(GetAsyncKeyState(vk)) & 0x8000U) != 0;
    }

    std::optional<bool> left_pressed_since_last_call() override
    {
        // The low bit: pressed since the previous query, however briefly.
        // Key states are the physical buttons: the primary one is the right
        // one when the user swapped them.
        const int primary = mouse_buttons_swapped() ? VK_RBUTTON : VK_LBUTTON;
        return (static_cast<unsigned short>(GetAsyncKeyState(primary)) & 0x0001U) != 0;
    }

    std::optional<std::string> clipboard_text() override
    {
        if (!open_clipboard(clipboard_owner())) {
            return std::nullopt;
        }
        std::string out;
        if (IsClipboardFormatAvailable(CF_UNICODETEXT)) {
            HANDLE data = GetClipboardData(CF_UNICODETEXT);
            if (data != nullptr) {
                if (const auto* text = static_cast<const wchar_t*>(GlobalLock(data))) {
                    // The block may be larger than the text; the text ends at its NUL.
                    const SIZE_T units = GlobalSize(data) / sizeof(wchar_t);
                    SIZE_T len = 0;
                    while (len < units && text[len] != L'\0') {
                        ++len;
                    }
                    out = to_utf8(text, static_cast<int>(len));
                    GlobalUnlock(data);
                }
            }
        }
        CloseClipboard();
        return out;
    }

    bool set_clipboard_text(const std::string& text) override
    {
        const std::wstring wide = to_wide(text);
        const SIZE_T bytes = (wide.size() + 1) * sizeof(wchar_t);
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes);
        if (block == nullptr) {
            return false;
        }
        if (void* p = GlobalLock(block)) {
            std::memcpy(p, wide.c_str(), bytes);
            GlobalUnlock(block);
        } else {
            GlobalFree(block);
            return false;
        }
        if (!open_clipboard(clipboard_owner())) {
            GlobalFree(block);
            return false;
        }
        EmptyClipboard();
        const bool ok = SetClipboardData(CF_UNICODETEXT, block) != nullptr;
        if (!ok) {
            GlobalFree(block);  // still ours when the clipboard did not take it
        }
        CloseClipboard();
        return ok;
    }

    bool set_private_clipboard_text(const std::string& text) override
    {
        const std::wstring wide = to_wide(text);
        if (!open_clipboard(clipboard_owner())) {
            return false;
        }
        EmptyClipboard();
        const bool ok = put_bytes(CF_UNICODETEXT, wide.c_str(), (wide.size() + 1) * sizeof(wchar_t));
        if (ok) {
            mark_private();
        }
        CloseClipboard();
        return ok;
    }

    std::optional<ClipboardContent> save_clipboard() override
    {
        if (!open_clipboard(clipboard_owner())) {
            return std::nullopt;
        }
        ClipboardContent content;
        const bool has_unicode = IsClipboardFormatAvailable(CF_UNICODETEXT) != 0;
        for (UINT f = EnumClipboardFormats(0); f != 0; f = EnumClipboardFormats(f)) {
            // The narrow texts are made from the Unicode one again when it is put back.
            if (!is_memory_format(f) || (has_unicode && (f == CF_TEXT || f == CF_OEMTEXT))) {
                continue;
            }
            HANDLE data = GetClipboardData(f);
            if (data == nullptr) {
                continue;
            }
            const SIZE_T size = GlobalSize(data);
            if (size == 0 || size > MAX_CLIPBOARD_ITEM) {
                continue;
            }
            const auto* p = static_cast<const std::uint8_t*>(GlobalLock(data));
            if (p == nullptr) {
                continue;
            }
            content.items.push_back({f, format_name(f), std::vector<std::uint8_t>(p, p + size)});
            GlobalUnlock(data);
        }
        CloseClipboard();
        return content;
    }

    bool restore_clipboard(const ClipboardContent& content) override
    {
        if (!open_clipboard(clipboard_owner())) {
            return false;
        }
        EmptyClipboard();
        bool ok = true;
        for (const ClipboardItem& item : content.items) {
            const UINT f = item.name.empty() ? item.format : RegisterClipboardFormatW(to_wide(item.name).c_str());
            ok = f != 0 && put_bytes(f, item.bytes.data(), item.bytes.size()) && ok;
        }
        // The user's own content is in the history already: not twice.
        mark_private();
        CloseClipboard();
        return ok;
    }

    bool is_file_open_elsewhere(const std::string& path) override
    {
        const std::wstring wide = to_wide(path);
        if (wide.empty()) {
            return false;
        }
        HANDLE h = CreateFileW(wide.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE || h == nullptr) {
            return GetLastError() == ERROR_SHARING_VIOLATION;
        }
        CloseHandle(h);
        return false;
    }

    bool open_with_default_program(const std::string& path) override
    {
        const std::wstring wide = to_wide(path);
        if (wide.empty()) {
            return false;
        }
        HINSTANCE result = ShellExecuteW(nullptr, L"open", wide.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
        return reinterpret_cast<INT_PTR>(result) > 32;
    }

    OsInfo os_info() override
    {
        // GetVersionEx reports what the manifest allows; RtlGetVersion tells the truth.
        using GetVersion = LONG(WINAPI*)(OSVERSIONINFOW*);
        OSVERSIONINFOW v{};
        v.dwOSVersionInfoSize = sizeof(v);
        auto get = system_function<GetVersion>(L"ntdll.dll", "RtlGetVersion");
        if (get == nullptr || get(&v) != 0) {
            return {"Windows", ""};
        }
        return {"Windows", release_name(v.dwMajorVersion, v.dwMinorVersion, v.dwBuildNumber)};
    }

private:
    // Made on first use: a program that never touches the clipboard (the
    // self-check, the demo) starts no thread for it.
    HWND clipboard_owner()
    {
        std::call_once(clipboard_owner_made_, [this] { clipboard_owner_ = std::make_unique<ClipboardOwner>(); });
        return clipboard_owner_->window();
    }

    std::once_flag clipboard_owner_made_;
    std::unique_ptr<ClipboardOwner> clipboard_owner_;

    static std::string release_name(DWORD major, DWORD minor, DWORD build)
    {
        if (major == 10) {
            return build >= 22000 ? "11" : "10";  // Windows 11 still reports 10.0
        }
        if (major == 6) {
            switch (minor) {
            case 1: return "7";
            case 2: return "8";
            case 3: return "8.1";
            default: break;
            }
        }
        return std::to_string(major) + "." + std::to_string(minor);
    }
};

}  // namespace

std::unique_ptr<Desktop> make_win32_desktop() { return std::make_unique<Win32Desktop>(); }

std::unique_ptr<Desktop> make_native_desktop() { return make_win32_desktop(); }

}  // namespace nivora::platform
