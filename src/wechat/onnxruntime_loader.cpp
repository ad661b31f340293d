#include "wechat/onnxruntime_loader.h"

#include "platform/os/library.h"
#include "platform/os/process.h"
#include "utils/paths.h"
#include "wechat/ocr.h"
#include "wechat/ort_api.h"

#include <array>
#include <mutex>
#include <string>

namespace nivora::wechat {

namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
constexpr const char* LIBRARY_NAME = "onnxruntime.dll";
#else
constexpr const char* LIBRARY_NAME = "libonnxruntime.so.1";
#endif

// What ONNX Runtime's Windows build needs of the Microsoft C++ runtime (the
// rest of what it imports is part of Windows 10).
constexpr std::array<const char*, 4> CPP_RUNTIME = {"MSVCP140.dll", "MSVCP140_1.dll", "VCRUNTIME140.dll",
                                                    "VCRUNTIME140_1.dll"};

std::string missing_cpp_runtime()
{
    std::string missing;
    for (const char* name : CPP_RUNTIME) {
        if (!platform::library_available(name)) {
            missing += (missing.empty() ? "" : "、") + std::string(name);
        }
    }
    return missing;
}

using GetApiBase = const OrtApiBase*(ORT_API_CALL*)();

const OrtApiBase* load_api_base(const fs::path& file)
{
    const std::string where = utils::path_text(file);
    try {
        const platform::SharedLibrary library(file);
        const auto get_api_base = reinterpret_cast<GetApiBase>(library.symbol("OrtGetApiBase"));
        return get_api_base();
    } catch (const platform::LibraryError& e) {
        switch (e.failure()) {
        case platform::LibraryFailure::missing: throw OcrError(OcrFailure::runtime_missing, where);
        case platform::LibraryFailure::dependency_missing:
            if (const std::string missing = missing_cpp_runtime(); !missing.empty()) {
                throw OcrError(OcrFailure::cpp_runtime_missing, missing);
            }
            break;
        case platform::LibraryFailure::dependency_outdated:
            // Windows says only that a function is missing somewhere; the
            // C++ runtime is what changes under a program.
            if (missing_cpp_runtime().empty()) {
                throw OcrError(OcrFailure::cpp_runtime_missing, std::string(CPP_RUNTIME.front()) + " 等版本过旧");
            }
            break;
        case platform::LibraryFailure::unusable:
        case platform::LibraryFailure::no_symbol: break;
        }
        throw OcrError(OcrFailure::runtime_unusable, where + "：" + e.what());
    }
}

const OrtApi* load_api(const fs::path& file)
{
    const OrtApiBase* base = load_api_base(file);
    const OrtApi* api = base->GetApi(ORT_API_VERSION);
    if (api == nullptr) {
        // Older than the headers the program was built with.
        throw OcrError(OcrFailure::runtime_unusable, utils::path_text(file) + " " + base->GetVersionString());
    }
    return api;
}

}  // namespace

std::string onnxruntime_version(const fs::path& file) { return load_api_base(file)->GetVersionString(); }

fs::path default_onnxruntime_file() { return platform::executable_path().parent_path() / LIBRARY_NAME; }

void load_onnxruntime(const fs::path& file)
{
    static std::mutex mutex;
    static const OrtApi* api = nullptr;
    const std::lock_guard guard(mutex);
    if (api == nullptr) {
        api = load_api(file);
        Ort::InitApi(api);
    }
}

}  // namespace nivora::wechat
