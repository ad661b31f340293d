#pragma once

#include "utils/error_text.h"

#include <stdexcept>
#include <string>
#include <string_view>

namespace nivora::xlsx {

enum class ErrorKind {
    not_found,            // the file cannot be opened at all
    not_xlsx,             // not a zip package, or no workbook inside
    legacy_or_encrypted,  // an OLE2 file: an old .xls or a password-protected workbook
    too_large,            // a bound on entries, sizes, strings or cells was hit
    encrypted,            // a zip entry is encrypted
    unsupported,          // a compression method other than stored or deflate
    damaged,              // broken zip data or XML
    not_worksheet,        // the sheet asked for is a chart sheet or missing
    sheet_full,           // a row would go past the last row a sheet can have
    password_protected,   // an encrypted workbook (an OLE2 file holding an EncryptedPackage)
    binary_workbook,      // an .xlsb workbook under another name
    sheet_missing,        // the package does not hold the sheet's cells, or nothing says where they are
};

// Every failure of the workbook layer. what() is a complete Chinese sentence
// for the user; detail() names the part or cause for the log.
class XlsxError : public std::runtime_error, public utils::KindedError {
public:
    XlsxError(ErrorKind kind, const std::string& message, std::string detail = {})
        : std::runtime_error(message), kind_(kind), detail_(std::move(detail))
    {
    }

    ErrorKind kind() const { return kind_; }
    const std::string& detail() const { return detail_; }
    // The kind in words and, when known, the part or cause: for the log.
    std::string kind_text() const override
    {
        std::string text = "工作簿错误：" + std::string(kind_name(kind_));
        if (!detail_.empty()) {
            text += "，" + detail_;
        }
        return text;
    }

    static std::string_view kind_name(ErrorKind kind)
    {
        switch (kind) {
        case ErrorKind::not_found: return "文件打不开";
        case ErrorKind::not_xlsx: return "不是 xlsx 工作簿";
        case ErrorKind::legacy_or_encrypted: return "旧版 .xls 或加密的工作簿";
        case ErrorKind::too_large: return "超出大小上限";
        case ErrorKind::encrypted: return "压缩条目已加密";
        case ErrorKind::unsupported: return "不支持的压缩方式";
        case ErrorKind::damaged: return "文件已损坏";
        case ErrorKind::not_worksheet: return "不是工作表";
        case ErrorKind::sheet_full: return "工作表已满";
        case ErrorKind::password_protected: return "加密的工作簿";
        case ErrorKind::binary_workbook: return "二进制工作簿（.xlsb）";
        case ErrorKind::sheet_missing: return "工作表内容缺失";
        }
        return "未知";
    }

private:
    ErrorKind kind_;
    std::string detail_;
};

}  // namespace nivora::xlsx
