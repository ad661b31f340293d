#pragma once

#include "platform/desktop.h"
#include "wechat/ocr.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// A test-only stand-in for the OCR engine across two processes: the driving
// program hands each captured image to Weixin.exe through a folder, and the
// host answers with the texts its client drew there (the simulator's own
// reader, matching the capture to a screen rectangle pixel for pixel). It
// proves everything of the Windows path but the recognition itself.
namespace nivora::host_text {

inline constexpr const char* REQUEST = "request.bin";
inline constexpr const char* RESPONSE = "response.txt";

// "W H\n" and the RGB bytes.
std::string encode_image(const platform::Image& image);
std::optional<platform::Image> decode_image(const std::string& bytes);

// One item a line: the box's eight coordinates, then a tab and the text.
std::string encode_items(const std::vector<wechat::OcrItem>& items);
std::vector<wechat::OcrItem> decode_items(const std::string& text);

std::string read_file(const std::filesystem::path& p);
// Written beside, then renamed: the other side never sees half a file.
void write_file(const std::filesystem::path& p, const std::string& bytes);

}  // namespace nivora::host_text
