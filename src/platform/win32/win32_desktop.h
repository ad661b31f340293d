#pragma once

#include "platform/desktop.h"

#include <memory>

namespace nivora::platform {

// The Win32 backend; make_native_desktop() returns it on Windows.
std::unique_ptr<Desktop> make_win32_desktop();

}  // namespace nivora::platform
