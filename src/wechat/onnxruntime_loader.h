#pragma once

#include <filesystem>
#include <string>

// ONNX Runtime is loaded at run time from a full path, never searched for:
// an older copy of its library in a system folder must not be the one used.
namespace nivora::wechat {

// The library beside the running program.
std::filesystem::path default_onnxruntime_file();

// The version of the ONNX Runtime library in `file`, which stays loaded.
// Throws OcrError as load_onnxruntime does.
std::string onnxruntime_version(const std::filesystem::path& file);

// Loads ONNX Runtime from `file` once per process and binds its API; later
// calls do nothing. Throws OcrError: runtime_missing, cpp_runtime_missing
// (Windows, naming the missing runtime libraries) or runtime_unusable.
void load_onnxruntime(const std::filesystem::path& file);

}  // namespace nivora::wechat
