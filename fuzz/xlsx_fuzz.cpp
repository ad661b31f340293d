// Fuzzes the workbook reader and editor with files from outside.
//
// The first byte picks the shape of the input (its value modulo 3):
//   0: the rest is the file itself (zip damage, OLE2, truncation);
//   1: the rest is split at "\x01\x02" into the sheet XML, the shared
//      strings and the styles, packed into a valid stored zip, so that the
//      XML parsers see the mutations instead of a broken checksum;
//   2: the rest is one XML part, given to our scanner in chunks and to
//      expat: whatever expat accepts, the scanner must accept and report
//      the same elements, attributes and text.
// Every file must end either in success or in xlsx::XlsxError.

#include "data/xlsx/workbook.h"
#include "data/xlsx/xml_scan.h"

#include <expat.h>

#include <zip.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace nivora;

const char* TYPES =
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Override PartName=\"/xl/workbook.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/></Types>";
const char* ROOT_RELS =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
    "Target=\"xl/workbook.xml\"/></Relationships>";
const char* WORKBOOK =
    "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets><sheet name=\"S\" "
    "sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
const char* WORKBOOK_RELS =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
    "Target=\"worksheets/sheet1.xml\"/>"
    "<Relationship Id=\"rId2\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings\" "
    "Target=\"sharedStrings.xml\"/>"
    "<Relationship Id=\"rId3\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
    "Target=\"styles.xml\"/></Relationships>";

std::string pack(std::string_view rest)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (parts.size() < 2) {
        const auto sep = rest.find("\x01\x02", start);
        if (sep == std::string_view::npos) {
            break;
        }
        parts.emplace_back(rest.substr(start, sep - start));
        start = sep + 2;
    }
    parts.emplace_back(rest.substr(start));
    parts.resize(3);

    zip_error_t err;
    zip_error_init(&err);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &err);
    zip_source_keep(buffer);
    zip_t* za = zip_open_from_source(buffer, ZIP_TRUNCATE, &err);
    const std::pair<const char*, std::string> entries[] = {
        {"[Content_Types].xml", TYPES},
        {"_rels/.rels", ROOT_RELS},
        {"xl/workbook.xml", WORKBOOK},
        {"xl/_rels/workbook.xml.rels", WORKBOOK_RELS},
        {"xl/worksheets/sheet1.xml", parts[0]},
        {"xl/sharedStrings.xml", parts[1]},
        {"xl/styles.xml", parts[2]},
    };
    for (const auto& [name, content] : entries) {
        zip_source_t* src = zip_source_buffer(za, content.data(), content.size(), 0);
        const zip_int64_t idx = zip_file_add(za, name, src, 0);
        zip_set_file_compression(za, static_cast<zip_uint64_t>(idx), ZIP_CM_STORE, 0);
    }
    zip_close(za);
    std::string out;
    zip_source_open(buffer);
    zip_source_seek(buffer, 0, SEEK_END);
    out.resize(static_cast<std::size_t>(zip_source_tell(buffer)));
    zip_source_seek(buffer, 0, SEEK_SET);
    zip_source_read(buffer, out.data(), out.size());
    zip_source_close(buffer);
    zip_source_free(buffer);
    zip_error_fini(&err);
    return out;
}

fs::path scratch(const char* name)
{
    const fs::path dir = fs::temp_directory_path() / ("nivora-fuzz-" + std::to_string(getpid()));
    fs::create_directories(dir);
    return dir / name;
}

// Every event as text, text runs joined, so both parsers can be compared.
struct Recorder : xlsx::detail::StreamHandler {
    std::string log;
    std::string text_run;
    void flush()
    {
        if (!text_run.empty()) {
            log += "T" + text_run + "\n";
            text_run.clear();
        }
    }
    void start(std::string_view name, const char** attrs) override
    {
        flush();
        log += "S" + std::string(name);
        for (const char** a = attrs; *a != nullptr; a += 2) {
            log += " " + std::string(a[0]) + "=" + a[1];
        }
        log += "\n";
    }
    void end(std::string_view name) override
    {
        flush();
        log += "E" + std::string(name) + "\n";
    }
    void text(const char* s, int len) override { text_run.append(s, static_cast<std::size_t>(len)); }
};

void XMLCALL expat_start(void* r, const XML_Char* name, const XML_Char** attrs)
{
    static_cast<Recorder*>(r)->start(xlsx::detail::local_name(name), attrs);
}
void XMLCALL expat_end(void* r, const XML_Char* name)
{
    static_cast<Recorder*>(r)->end(xlsx::detail::local_name(name));
}
void XMLCALL expat_text(void* r, const XML_Char* s, int len) { static_cast<Recorder*>(r)->text(s, len); }
void XMLCALL expat_doctype(void* r, const XML_Char*, const XML_Char*, const XML_Char*, int)
{
    static_cast<Recorder*>(r)->log += "DOCTYPE";
}

void differential(std::string_view xml, std::uint8_t split)
{
    Recorder by_expat;
    XML_Parser p = XML_ParserCreate("UTF-8");
    XML_SetUserData(p, &by_expat);
    XML_SetElementHandler(p, expat_start, expat_end);
    XML_SetCharacterDataHandler(p, expat_text);
    XML_SetStartDoctypeDeclHandler(p, expat_doctype);
    const bool expat_ok = XML_Parse(p, xml.data(), static_cast<int>(xml.size()), XML_TRUE) == XML_STATUS_OK;
    XML_ParserFree(p);
    by_expat.flush();
    if (!expat_ok || by_expat.log.find("DOCTYPE") != std::string::npos ||
        !xlsx::detail::looks_utf8(xml.data(), xml.size())) {
        return;  // the scanner may refuse or accept these as it likes, without crashing
    }
    Recorder by_scanner;
    xlsx::detail::XmlScanner scanner(by_scanner);
    const std::size_t chunk = 1 + split % 97;
    bool ok = true;
    for (std::size_t at = 0; ok && at < xml.size(); at += chunk) {
        ok = scanner.feed(xml.data() + at, std::min(chunk, xml.size() - at), false);
    }
    ok = ok && scanner.feed(nullptr, 0, true);
    by_scanner.flush();
    if (!ok || by_scanner.log != by_expat.log) {
        std::fprintf(stderr, "scanner %s: %s\n--- expat:\n%s--- scanner:\n%s", ok ? "differs" : "refused",
                     scanner.error().c_str(), by_expat.log.c_str(), by_scanner.log.c_str());
        __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    static const fs::path input = scratch("input.xlsx");
    static const fs::path output = scratch("output.xlsx");
    const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] % 3 == 2) {
        differential(rest, static_cast<std::uint8_t>(size));
        return 0;
    }
    {
        std::ofstream out(input, std::ios::binary | std::ios::trunc);
        if (data[0] % 3 == 1) {
            const std::string packed = pack(rest);
            out.write(packed.data(), static_cast<std::streamsize>(packed.size()));
        } else {
            out.write(rest.data(), static_cast<std::streamsize>(rest.size()));
        }
    }
    xlsx::Limits limits;
    limits.max_part_bytes = 8u << 20;
    limits.max_tree_part_bytes = 8u << 20;
    limits.max_total_bytes = 32u << 20;
    limits.max_shared_strings = 100'000;
    limits.max_cells = 200'000;

    try {
        xlsx::ReadOptions options;
        options.limits = limits;
        const xlsx::SheetValues values = xlsx::read_values(input, options);
        for (const auto& row : values.rows) {
            for (const auto& cell : row) {
                (void)xlsx::cell_text(cell);
            }
        }
    } catch (const xlsx::XlsxError&) {
    }
    try {
        xlsx::Workbook book = xlsx::Workbook::load(input, limits);
        xlsx::Sheet& sheet = book.active_sheet();
        const std::size_t last = sheet.last_used_row();
        for (std::size_t r = 1; r <= last && r <= 50; ++r) {
            for (const auto& cell : sheet.row_values(r, 20)) {
                (void)xlsx::cell_text(cell);
            }
        }
        const std::size_t r = sheet.append_row({std::string("公司"), 13800000001.0, std::string("_x0001_")});
        sheet.set_text_format(r, 2);
        sheet.set_bold_centred(1, 1);
        sheet.freeze_panes(1);
        sheet.set_column_width(3, 18);
        if (last >= 2) {
            sheet.delete_rows({2, last});
        }
        book.save(output);
        // What we wrote must read back.
        xlsx::ReadOptions options;
        options.limits = limits;
        (void)xlsx::read_values(output, options);
    } catch (const xlsx::XlsxError&) {
    }
    return 0;
}
