#pragma once

// The one place the version is defined; the window title, the footer and the
// executable's version resource all take it from here.
#define APP_VERSION "1.3.0.0"
#define APP_VERSION_DISPLAY "v" APP_VERSION

namespace nivora {
inline constexpr const char* APP_NAME = "Nivora";
}
