#pragma once

#include <filesystem>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>

// How a failure is written to the log: its own message and its kind in
// words, never a compiler's mangled type name.
namespace nivora::utils {

// A failure that can name its own kind (the workbook layer's, for one).
class KindedError {
public:
    virtual ~KindedError() = default;
    virtual std::string kind_text() const = 0;
};

// The kind of a failure in words.
inline std::string error_kind(const std::exception& e)
{
    if (const auto* kinded = dynamic_cast<const KindedError*>(&e)) {
        return kinded->kind_text();
    }
    if (const auto* fs_error = dynamic_cast<const std::filesystem::filesystem_error*>(&e)) {
        return "文件错误：" + fs_error->code().message();
    }
    if (const auto* system = dynamic_cast<const std::system_error*>(&e)) {
        return "系统错误：" + system->code().message();
    }
    if (dynamic_cast<const std::bad_alloc*>(&e) != nullptr) {
        return "内存不足";
    }
    if (dynamic_cast<const std::logic_error*>(&e) != nullptr) {
        return "程序内部错误";
    }
    if (dynamic_cast<const std::runtime_error*>(&e) != nullptr) {
        return "运行错误";
    }
    return "错误";
}

// "<message>（<kind>）"
inline std::string describe_error(const std::exception& e)
{
    return std::string(e.what()) + "（" + error_kind(e) + "）";
}

}  // namespace nivora::utils
