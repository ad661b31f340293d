#pragma once

#include "platform/desktop.h"

#include <filesystem>

namespace nivora::platform::sim::wechat {

// Writes an RGB image as an 8-bit PNG; throws DesktopError on failure.
void write_png(const std::filesystem::path& file, const Image& image);

}  // namespace nivora::platform::sim::wechat
