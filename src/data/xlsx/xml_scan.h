#pragma once

// Internal: a strict streaming scanner for UTF-8 XML as workbook parts use it,
// several times faster than a general parser on sheets of many small cells.

#include "data/xlsx/ooxml.h"

#include <cstddef>
#include <string>
#include <vector>

namespace nivora::xlsx::detail {

// Elements, attributes, text with the predefined and numeric character
// references, CDATA sections, comments and processing instructions. A DTD is
// refused; a structure that is not well-formed is an error. Text is passed on
// as it is (invalid UTF-8 included); the writer cleans it.
class XmlScanner {
public:
    explicit XmlScanner(StreamHandler& handler) : h_(handler) {}

    // False on an error (see error()); the handler may stop the scan early.
    bool feed(const char* data, std::size_t size, bool final);
    const std::string& error() const { return error_; }

private:
    bool run(bool final);
    bool markup(std::size_t at, bool& wait, bool final);
    bool plain_tag(std::size_t at, bool& wait, bool final);
    bool tag(std::size_t begin, std::size_t end);
    bool text(std::size_t begin, std::size_t end);
    bool decode(const char* begin, const char* end, bool attribute, std::string& out);
    bool fail(const std::string& why);

    StreamHandler& h_;
    std::string buf_;
    std::size_t pos_ = 0;
    std::string stack_;                // open element names, back to back
    std::vector<std::size_t> starts_;  // where each name in stack_ begins
    bool seen_root_ = false;
    std::string attr_bytes_;  // attribute names and values, NUL-terminated
    std::vector<std::size_t> attr_offsets_;
    std::vector<const char*> attr_ptrs_;
    std::string decoded_;
    std::string error_;
};

// Whether a part's first bytes say it is UTF-8 (a BOM, or no declaration of
// another encoding); other encodings go to the general parser.
bool looks_utf8(const char* data, std::size_t size);

}  // namespace nivora::xlsx::detail
