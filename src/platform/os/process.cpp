#include "platform/os/process.h"

#ifdef _WIN32
#include "platform/os/windows_api.h"
// shellapi.h needs the types of windows.h before it.
#include <cstdio>
#include <shellapi.h>
#else
#include <csignal>
#include <cstdlib>
#endif

#include <atomic>

#include <algorithm>
#include <iterator>
#include <stdexcept>

namespace nivora::platform {

namespace fs = std::filesystem;

#ifdef _WIN32

std::wstring widen(std::string_view utf8)
{
    if (utf8.empty()) {
        return {};
    }
    const int size = static_cast<int>(utf8.size());
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, out.data(), n);
    return out;
}

std::string narrow(std::wstring_view wide)
{
    if (wide.empty()) {
        return {};
    }
    const int size = static_cast<int>(wide.size());
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, out.data(), n, nullptr, nullptr);
    return out;
}

fs::path executable_path()
{
    // MAX_PATH is not a limit on long-path systems: grow until the name fits.
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) {
            throw std::runtime_error("GetModuleFileNameW failed");
        }
        if (n < buffer.size()) {
            buffer.resize(n);
            return fs::weakly_canonical(fs::path(buffer));
        }
        buffer.resize(buffer.size() * 2);
    }
}

std::vector<std::string> program_arguments(int, char**)
{
    // The narrow argv went through the ANSI code page; the wide command line did not.
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> args;
    if (wide == nullptr) {
        return args;
    }
    for (int i = 1; i < count; ++i) {
        args.push_back(narrow(wide[i]));
    }
    LocalFree(wide);
    return args;
}

std::optional<std::string> environment_variable(std::string_view name)
{
    const std::wstring key = widen(name);
    SetLastError(ERROR_SUCCESS);
    const DWORD size = GetEnvironmentVariableW(key.c_str(), nullptr, 0);
    if (size == 0) {
        if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) {
            return std::nullopt;
        }
        return std::string();
    }
    std::wstring value(size, L'\0');
    const DWORD n = GetEnvironmentVariableW(key.c_str(), value.data(), size);
    value.resize(n);
    return narrow(value);
}

void set_environment_variable(std::string_view name, std::string_view value)
{
    // The C runtime keeps its own copy of the environment: set both.
    const std::wstring key = widen(name);
    const std::wstring text = widen(value);
    SetEnvironmentVariableW(key.c_str(), text.c_str());
    _wputenv_s(key.c_str(), text.c_str());
}

void unset_environment_variable(std::string_view name)
{
    const std::wstring key = widen(name);
    SetEnvironmentVariableW(key.c_str(), nullptr);
    _wputenv_s(key.c_str(), L"");
}

void use_utf8_console() { SetConsoleOutputCP(CP_UTF8); }

namespace {

std::atomic<bool> interrupted{false};

BOOL WINAPI note_interrupt(DWORD kind)
{
    if (kind == CTRL_C_EVENT || kind == CTRL_BREAK_EVENT || kind == CTRL_CLOSE_EVENT) {
        interrupted = true;
        return TRUE;
    }
    return FALSE;
}

bool goes_somewhere(DWORD which)
{
    const HANDLE h = GetStdHandle(which);
    return h != nullptr && h != INVALID_HANDLE_VALUE && GetFileType(h) != FILE_TYPE_UNKNOWN;
}

}  // namespace

void attach_parent_console()
{
    const bool out = goes_somewhere(STD_OUTPUT_HANDLE);
    const bool err = goes_somewhere(STD_ERROR_HANDLE);
    if ((out && err) || !AttachConsole(ATTACH_PARENT_PROCESS)) {
        return;
    }
    if (!out) {
        FILE* ignored = nullptr;
        _wfreopen_s(&ignored, L"CONOUT$", L"w", stdout);
    }
    if (!err) {
        FILE* ignored = nullptr;
        _wfreopen_s(&ignored, L"CONOUT$", L"w", stderr);
    }
    SetConsoleOutputCP(CP_UTF8);
}

void catch_interrupt() { SetConsoleCtrlHandler(note_interrupt, TRUE); }

bool interrupt_requested() { return interrupted; }

bool display_available() { return true; }

#else

fs::path executable_path()
{
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) {
        throw std::runtime_error("/proc/self/exe unreadable");
    }
    return fs::weakly_canonical(exe);
}

std::vector<std::string> program_arguments(int argc, char** argv)
{
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        args.emplace_back(argv[i]);
    }
    return args;
}

std::optional<std::string> environment_variable(std::string_view name)
{
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr) {
        return std::nullopt;
    }
    return std::string(value);
}

void set_environment_variable(std::string_view name, std::string_view value)
{
    setenv(std::string(name).c_str(), std::string(value).c_str(), 1);
}

void unset_environment_variable(std::string_view name) { unsetenv(std::string(name).c_str()); }

void use_utf8_console() {}

namespace {

volatile std::sig_atomic_t interrupted = 0;

void note_interrupt(int) { interrupted = 1; }

}  // namespace

void attach_parent_console() {}

void catch_interrupt()
{
    std::signal(SIGINT, note_interrupt);
    std::signal(SIGTERM, note_interrupt);
}

bool interrupt_requested() { return interrupted != 0; }

bool display_available()
{
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        if (const auto value = environment_variable(name); value && !value->empty()) {
            return true;
        }
    }
    return false;
}

#endif

bool has_argument(const std::vector<std::string>& args, std::string_view name)
{
    return std::find(args.begin(), args.end(), name) != args.end();
}

std::optional<std::string> argument_value(const std::vector<std::string>& args, std::string_view name)
{
    const auto at = std::find(args.begin(), args.end(), name);
    if (at == args.end() || std::next(at) == args.end()) {
        return std::nullopt;
    }
    return *std::next(at);
}

}  // namespace nivora::platform
