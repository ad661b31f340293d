#pragma once

// Windows' API for the few files that call it (platform/os and the Win32
// desktop), with the macros that keep its min/max out of the standard
// library's way and its rarely used parts left out; and the one conversion
// between the program's UTF-8 and Windows' UTF-16, never through the ANSI
// code page.
#ifdef _WIN32

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <string>
#include <string_view>

namespace nivora::platform {

std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view wide);

}  // namespace nivora::platform

#endif
