// Run under Wine with its Microsoft C++ runtime switched off: the engine's
// library then cannot load, and the user is told what to install.
#include "wechat/ocr.h"
#include "wechat/onnxruntime_loader.h"

#include <gtest/gtest.h>

#include <string>

namespace nivora::wechat {
namespace {

TEST(OcrRuntime, AMissingCppRuntimeIsNamedWithWhatToInstall)
{
    try {
        onnxruntime_version(default_onnxruntime_file());
        FAIL() << "the library loaded";
    } catch (const OcrError& e) {
        EXPECT_EQ(e.failure(), OcrFailure::cpp_runtime_missing) << e.what();
        const std::string text = e.what();
        EXPECT_NE(text.find("VCRUNTIME140_1.dll"), std::string::npos) << text;
        EXPECT_NE(text.find("「Microsoft Visual C++ 2015-2022 运行库 (x64)」"), std::string::npos) << text;
    }
}

}  // namespace
}  // namespace nivora::wechat
