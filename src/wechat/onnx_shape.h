#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace nivora::wechat {

// The serialised ONNX model with its first graph input given fixed
// dimensions. OpenCV's importer chooses some layers by the shapes it can
// work out at import; with a known input size it picks the fast per-channel
// Scale for the detector's squeeze-and-excite products instead of a
// broadcasting element-wise product (about a quarter of the detector's time).
//
// Only the protobuf framing is read; everything else is copied byte for byte.
// Throws OcrError when the bytes are not a model with a graph input.
std::string with_input_shape(std::string_view model, const std::vector<std::int64_t>& dims);

}  // namespace nivora::wechat
