#pragma once

// Internal: what both the values-only reader and the editor need to know of
// the package's structure, styles, strings and cells.

#include "data/xlsx/cell.h"
#include "data/xlsx/package.h"

#include <pugixml.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace nivora::xlsx::detail {

// Elements are matched by local name: files with an "x:" prefix and Strict
// namespaces exist.
std::string_view local_name(const char* qualified);
bool has_name(const pugi::xml_node& node, std::string_view local);
pugi::xml_node child(const pugi::xml_node& node, std::string_view local);
const char* attr(const pugi::xml_node& node, std::string_view local);  // "" when missing

// The "_xHHHH_" escapes of cell text, both ways. escape_text also turns
// invalid UTF-8 into U+FFFD so a written file is always well-formed.
std::string unescape_text(std::string_view s);
std::string escape_text(std::string_view s);

bool is_date_format_code(std::string_view code);
bool is_builtin_date_format(long id);

struct SheetRef {
    std::string title;
    std::string rel_id;  // the r:id in workbook.xml
    std::string part;    // resolved part name; empty when the target is missing
    bool worksheet = true;
    // No relationship leads to the part: it was found by its usual name.
    bool by_convention = false;

    bool readable() const { return worksheet && !part.empty(); }
};

struct BookInfo {
    std::string workbook_part;
    std::vector<SheetRef> sheets;
    std::size_t active = 0;
    bool date1904 = false;
    std::string styles_part;
    std::string shared_strings_part;
    // Whether the workbook's relationships part exists at all.
    bool has_relationships = true;
};

pugi::xml_document parse_tree(PackageReader& pkg, std::size_t index);

// The text of <si> or <is>: its <t>, or the <t> of its runs; phonetic
// runs (<rPh>) are not part of it.
void string_item_text(const pugi::xml_node& node, std::string& out);
std::string find_workbook_part(PackageReader& pkg);
// Sheets that no relationship leads to are looked for under the usual part
// names, and so are the styles and the shared strings.
BookInfo read_book_info(PackageReader& pkg);
// Raises the error for a sheet that cannot be read: only chart sheets, or
// sheets whose cells the package does not hold.
[[noreturn]] void fail_unreadable_sheet(PackageReader& pkg, const BookInfo& book, const SheetRef& sheet);

// For each cellXfs index, whether its number format shows a date or time.
std::vector<char> date_styles(const pugi::xml_document& styles);
std::vector<char> read_date_styles(PackageReader& pkg, const BookInfo& book);
std::vector<std::string> read_shared_strings(PackageReader& pkg, const BookInfo& book);

struct DecodeContext {
    const std::vector<std::string>* shared_strings = nullptr;
    const std::vector<char>* date_styles = nullptr;
    bool date1904 = false;
};

// The value of one <c>: its t attribute, its style index (-1 when none), the
// text of <v>, and the text of <is> when it has one.
Cell decode_cell(std::string_view type, long style, std::string_view v, const std::string* inline_text,
                 const DecodeContext& ctx);

// The tree as bytes, with our own declaration and no added white space.
std::string serialise(const pugi::xml_document& doc);
// The same into `out`, whose capacity is reused.
void serialise_into(const pugi::xml_document& doc, std::string& out);

}  // namespace nivora::xlsx::detail

namespace nivora::xlsx::detail {

// SAX events of a part parsed as a stream (expat). Element names arrive as
// local names. A handler sets `stop` to end the parse early; DTDs are refused.
struct StreamHandler {
    virtual ~StreamHandler() = default;
    virtual void start(std::string_view name, const char** attrs) = 0;
    virtual void end(std::string_view name) = 0;
    virtual void text(const char* s, int len) = 0;
    bool stop = false;
};

const char* stream_attr(const char** attrs, std::string_view local);  // nullptr when missing
void parse_stream(PackageReader& pkg, std::size_t index, StreamHandler& handler);

}  // namespace nivora::xlsx::detail
