// Holds a file open without sharing, as Excel holds an open workbook, until
// it is killed, or for a moment as a virus scanner does. Windows only: the
// second process of the held-table tests.
// Usage: hold_file <file> <ready marker> [milliseconds]
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// shellapi.h needs the types of windows.h before it.
#include <shellapi.h>

int main()
{
    int count = 0;
    wchar_t** args = CommandLineToArgvW(GetCommandLineW(), &count);
    if (args == nullptr || (count != 3 && count != 4)) {
        return 2;
    }
    const DWORD hold_ms = count == 4 ? static_cast<DWORD>(_wtoi(args[3])) : INFINITE;
    HANDLE held =
        CreateFileW(args[1], GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (held == INVALID_HANDLE_VALUE) {
        return 1;
    }
    HANDLE ready = CreateFileW(args[2], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    CloseHandle(ready);
    Sleep(hold_ms);
    CloseHandle(held);
    return 0;
}
