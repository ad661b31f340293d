#pragma once

// Hand-made packages for the workbook tests: exact XML, and the damaged or
// hostile variants that no real tool writes.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace nivora::test {

struct ZipEntry {
    std::string name;
    std::string content;
    bool store = false;
};

void write_zip(const std::filesystem::path& path, const std::vector<ZipEntry>& entries);

// The entries of a one-sheet (or more) workbook: content types, relationships,
// workbook.xml with the given <sheets> children, and each sheet's XML as
// xl/worksheets/sheetN.xml. Styles and shared strings are added when given.
struct PackageSpec {
    std::vector<std::pair<std::string, std::string>> sheets;  // title, sheet XML
    std::string workbook_extra;                               // e.g. <workbookPr date1904="1"/>
    std::size_t active = 0;
    std::string styles;          // whole styles.xml, or empty
    std::string shared_strings;  // whole sharedStrings.xml, or empty
    std::string calc_chain;      // whole calcChain.xml, or empty
};
std::vector<ZipEntry> package(const PackageSpec& spec);

// A worksheet around the given <sheetData> content.
std::string worksheet(std::string_view sheet_data, std::string_view before = {}, std::string_view after = {});

// Raw zip surgery: rewrites a field of the local and central headers of one
// entry. Offsets are those of the local header; the central one follows.
enum class ZipField { flags, method, uncompressed_size };
void patch_zip(std::string& bytes, std::string_view entry, ZipField field, std::uint32_t value);

// The stored (still compressed) bytes of an entry, and its uncompressed text.
std::string raw_entry(const std::filesystem::path& zip, std::string_view entry);
std::string entry_text(const std::filesystem::path& zip, std::string_view entry);
std::vector<std::string> entry_names(const std::filesystem::path& zip);

}  // namespace nivora::test
