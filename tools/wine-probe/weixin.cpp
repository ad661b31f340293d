// A stand-in for the client's main window, for proving the Win32 backend
// under Wine: a window titled "微信" that draws a known pattern, logs every
// click, key, character, wheel turn and paste it receives to a UTF-8 file,
// and holds one file open without sharing, as Excel holds a workbook.
//
//   weixin.exe --log FILE [--hold FILE] [--rect X,Y,W,H]
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include "target.h"

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

using namespace nivora::wine_probe;

HANDLE g_log = INVALID_HANDLE_VALUE;
wchar_t g_high_surrogate = 0;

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

void log_line(const std::string& line)
{
    if (g_log == INVALID_HANDLE_VALUE) {
        return;
    }
    const std::string text = line + "\n";
    DWORD written = 0;
    WriteFile(g_log, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

std::wstring clipboard_text(HWND owner)
{
    std::wstring out;
    for (int i = 0; i < 20 && !OpenClipboard(owner); ++i) {
        Sleep(10);
    }
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* text = static_cast<const wchar_t*>(GlobalLock(data))) {
            out = text;
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return out;
}

void paint(HWND hwnd)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT client;
    GetClientRect(hwnd, &client);
    HBRUSH background = CreateSolidBrush(RGB(R(BACKGROUND), G(BACKGROUND), B(BACKGROUND)));
    FillRect(dc, &client, background);
    DeleteObject(background);
    int left = PATTERN_LEFT;
    for (unsigned colour : SQUARE_COLOURS) {
        HBRUSH brush = CreateSolidBrush(RGB(R(colour), G(colour), B(colour)));
        RECT square{left, PATTERN_TOP, left + SQUARE, PATTERN_TOP + SQUARE};
        FillRect(dc, &square, brush);
        DeleteObject(brush);
        left += SQUARE;
    }
    EndPaint(hwnd, &ps);
}

void on_char(wchar_t unit)
{
    if (unit >= 0xD800 && unit <= 0xDBFF) {
        g_high_surrogate = unit;
        return;
    }
    std::wstring text;
    if (unit >= 0xDC00 && unit <= 0xDFFF && g_high_surrogate != 0) {
        text.push_back(g_high_surrogate);
    }
    g_high_surrogate = 0;
    if (unit < 0x20) {
        return;  // control characters of Ctrl+A, Ctrl+V, Enter, Backspace: logged as keys
    }
    text.push_back(unit);
    log_line("char " + utf8(text));
}

LRESULT CALLBACK window_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_PAINT: paint(hwnd); return 0;
    case WM_LBUTTONDOWN: {
        POINT p{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
        ClientToScreen(hwnd, &p);
        log_line("click " + std::to_string(p.x) + " " + std::to_string(p.y));
        return 0;
    }
    case WM_MOUSEWHEEL: log_line("wheel " + std::to_string(static_cast<short>(HIWORD(wp)))); return 0;
    case WM_KEYDOWN: {
        if (wp == VK_PACKET) {
            return 0;  // the character follows as WM_CHAR
        }
        const bool ctrl = GetKeyState(VK_CONTROL) < 0;
        char buf[48];
        std::snprintf(buf, sizeof buf, "key 0x%02X%s", static_cast<unsigned>(wp), ctrl ? " ctrl" : "");
        log_line(buf);
        if (ctrl && wp == 'V') {
            log_line("paste " + utf8(clipboard_text(hwnd)));
        }
        return 0;
    }
    case WM_CHAR: on_char(static_cast<wchar_t>(wp)); return 0;
    case WM_DESTROY:
        log_line("closed");
        PostQuitMessage(0);
        return 0;
    default: return DefWindowProcW(hwnd, msg, wp, lp);
    }
}

const wchar_t* arg_after(int argc, wchar_t** argv, const wchar_t* name)
{
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::wcscmp(argv[i], name) == 0) {
            return argv[i + 1];
        }
    }
    return nullptr;
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    const wchar_t* log_path = arg_after(argc, argv, L"--log");
    const wchar_t* hold_path = arg_after(argc, argv, L"--hold");
    const wchar_t* rect_text = arg_after(argc, argv, L"--rect");
    if (log_path == nullptr) {
        return 2;
    }
    g_log = CreateFileW(log_path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                        CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (g_log == INVALID_HANDLE_VALUE) {
        return 3;
    }

    // Held with share mode 0 until the window closes.
    HANDLE held = INVALID_HANDLE_VALUE;
    if (hold_path != nullptr) {
        held = CreateFileW(hold_path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
        if (held == INVALID_HANDLE_VALUE) {
            log_line("hold-failed " + std::to_string(GetLastError()));
        } else {
            DWORD written = 0;
            WriteFile(held, "held", 4, &written, nullptr);
            log_line("holding");
        }
    }

    int x = 200, y = 150, w = 640, h = 480;
    if (rect_text != nullptr) {
        std::swscanf(rect_text, L"%d,%d,%d,%d", &x, &y, &w, &h);
    }

    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = window_proc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.lpszClassName = L"NivoraWineProbeTarget";
    if (!RegisterClassExW(&wc)) {
        return 4;
    }
    HWND hwnd = CreateWindowExW(0, wc.lpszClassName, TITLE, WS_OVERLAPPEDWINDOW | WS_VISIBLE, x, y, w, h, nullptr,
                                nullptr, instance, nullptr);
    if (hwnd == nullptr) {
        log_line("create-failed " + std::to_string(GetLastError()));
        return 5;
    }
    UpdateWindow(hwnd);
    log_line("ready " + std::to_string(reinterpret_cast<std::intptr_t>(hwnd)));

    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    if (held != INVALID_HANDLE_VALUE) {
        CloseHandle(held);
    }
    CloseHandle(g_log);
    return 0;
}
