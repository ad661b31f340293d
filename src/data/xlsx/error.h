#pragma once

#include <stdexcept>
#include <string>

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
};

// Every failure of the workbook layer. what() is a complete Chinese sentence
// for the user; detail() names the part or cause for the log.
class XlsxError : public std::runtime_error {
public:
    XlsxError(ErrorKind kind, const std::string& message, std::string detail = {})
        : std::runtime_error(message), kind_(kind), detail_(std::move(detail))
    {
    }

    ErrorKind kind() const { return kind_; }
    const std::string& detail() const { return detail_; }

private:
    ErrorKind kind_;
    std::string detail_;
};

}  // namespace nivora::xlsx
