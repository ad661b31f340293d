#pragma once

#include "platform/desktop.h"

#include <filesystem>
#include <string>

// PNG files: diagnosis screenshots are written, and saved screens read back by the tools.
namespace nivora::wechat {

// Writes an RGB image as an 8-bit PNG, creating the folder when needed;
// throws std::runtime_error when it cannot.
void save_png(const std::filesystem::path& file, const platform::Image& image);
// Reads a PNG (any colour type, transparency laid over white) as an RGB image;
// throws std::runtime_error naming the file when it cannot.
platform::Image load_png(const std::filesystem::path& file);

}  // namespace nivora::wechat
