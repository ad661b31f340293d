#include "zip_fixture.h"

#include <zip.h>

#include <cstring>
#include <stdexcept>
#include <string>

namespace nivora::test {

namespace {

// libzip takes file names as UTF-8 on every system.
std::string zip_name(const std::filesystem::path& path)
{
    const std::u8string name = path.u8string();
    return std::string(name.begin(), name.end());
}

}  // namespace

void write_zip(const std::filesystem::path& path, const std::vector<ZipEntry>& entries)
{
    int err = 0;
    zip_t* za = zip_open(zip_name(path).c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (za == nullptr) {
        throw std::runtime_error("zip_open failed");
    }
    for (const ZipEntry& e : entries) {
        zip_source_t* src = zip_source_buffer(za, e.content.data(), e.content.size(), 0);
        const zip_int64_t idx = zip_file_add(za, e.name.c_str(), src, ZIP_FL_ENC_UTF_8);
        if (idx < 0) {
            throw std::runtime_error("zip_file_add failed");
        }
        zip_set_file_compression(za, static_cast<zip_uint64_t>(idx), e.store ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 1);
    }
    if (zip_close(za) != 0) {
        throw std::runtime_error("zip_close failed");
    }
}

namespace {

const char* XML_DECL = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
const char* MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const char* REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

}  // namespace

std::string worksheet(std::string_view sheet_data, std::string_view before, std::string_view after)
{
    return std::string(XML_DECL) + "<worksheet xmlns=\"" + MAIN + "\" xmlns:r=\"" + REL + "\">" + std::string(before) +
           "<sheetData>" + std::string(sheet_data) + "</sheetData>" + std::string(after) + "</worksheet>";
}

std::vector<ZipEntry> package(const PackageSpec& spec)
{
    std::string types = std::string(XML_DECL) +
                        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                        "<Default Extension=\"rels\" "
                        "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                        "<Override PartName=\"/xl/workbook.xml\" "
                        "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>";
    std::string rels = std::string(XML_DECL) +
                       "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    std::string sheets;
    std::vector<ZipEntry> parts;
    for (std::size_t i = 0; i < spec.sheets.size(); ++i) {
        const std::string n = std::to_string(i + 1);
        types += "<Override PartName=\"/xl/worksheets/sheet" + n +
                 ".xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>";
        rels += "<Relationship Id=\"rId" + n + "\" Type=\"" + REL + "/worksheet\" Target=\"worksheets/sheet" + n +
                ".xml\"/>";
        sheets += "<sheet name=\"" + spec.sheets[i].first + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
        parts.push_back({"xl/worksheets/sheet" + n + ".xml", spec.sheets[i].second});
    }
    if (!spec.styles.empty()) {
        types += "<Override PartName=\"/xl/styles.xml\" "
                 "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>";
        rels += std::string("<Relationship Id=\"rId100\" Type=\"") + REL + "/styles\" Target=\"styles.xml\"/>";
        parts.push_back({"xl/styles.xml", spec.styles});
    }
    if (!spec.shared_strings.empty()) {
        types += "<Override PartName=\"/xl/sharedStrings.xml\" "
                 "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/>";
        rels += std::string("<Relationship Id=\"rId101\" Type=\"") + REL +
                "/sharedStrings\" Target=\"/xl/sharedStrings.xml\"/>";
        parts.push_back({"xl/sharedStrings.xml", spec.shared_strings});
    }
    if (!spec.calc_chain.empty()) {
        types += "<Override PartName=\"/xl/calcChain.xml\" "
                 "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.calcChain+xml\"/>";
        rels += std::string("<Relationship Id=\"rId102\" Type=\"") + REL + "/calcChain\" Target=\"calcChain.xml\"/>";
        parts.push_back({"xl/calcChain.xml", spec.calc_chain});
    }
    types += "</Types>";
    rels += "</Relationships>";
    std::vector<ZipEntry> out;
    out.push_back({"[Content_Types].xml", types});
    out.push_back(
        {"_rels/.rels", std::string(XML_DECL) +
                            "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                            "<Relationship Id=\"rId1\" Type=\"" +
                            REL + "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"});
    out.push_back({"xl/workbook.xml", std::string(XML_DECL) + "<workbook xmlns=\"" + MAIN + "\" xmlns:r=\"" + REL +
                                          "\">" + spec.workbook_extra + "<bookViews><workbookView activeTab=\"" +
                                          std::to_string(spec.active) + "\"/></bookViews><sheets>" + sheets +
                                          "</sheets></workbook>"});
    out.push_back({"xl/_rels/workbook.xml.rels", rels});
    out.insert(out.end(), parts.begin(), parts.end());
    return out;
}

namespace {

std::uint32_t le32(const std::string& b, std::size_t at)
{
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) {
        v = (v << 8) | static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)]);
    }
    return v;
}

std::uint16_t le16(const std::string& b, std::size_t at)
{
    return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) | (static_cast<unsigned char>(b[at + 1]) << 8));
}

void put(std::string& b, std::size_t at, std::uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i) {
        b[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
    }
}

}  // namespace

void patch_zip(std::string& bytes, std::string_view entry, ZipField field, std::uint32_t value)
{
    bool patched = false;
    for (std::size_t at = 0; at + 46 < bytes.size(); ++at) {
        const std::uint32_t sig = le32(bytes, at);
        if (sig == 0x04034b50) {
            const std::uint16_t name_len = le16(bytes, at + 26);
            if (bytes.compare(at + 30, name_len, entry) == 0 && name_len == entry.size()) {
                if (field == ZipField::flags) {
                    put(bytes, at + 6, value, 2);
                } else if (field == ZipField::method) {
                    put(bytes, at + 8, value, 2);
                } else {
                    put(bytes, at + 22, value, 4);
                }
                patched = true;
            }
        } else if (sig == 0x02014b50) {
            const std::uint16_t name_len = le16(bytes, at + 28);
            if (bytes.compare(at + 46, name_len, entry) == 0 && name_len == entry.size()) {
                if (field == ZipField::flags) {
                    put(bytes, at + 8, value, 2);
                } else if (field == ZipField::method) {
                    put(bytes, at + 10, value, 2);
                } else {
                    put(bytes, at + 24, value, 4);
                }
            }
        }
    }
    if (!patched) {
        throw std::runtime_error("entry not found in zip");
    }
}

namespace {

std::string read_entry(const std::filesystem::path& path, std::string_view entry, zip_flags_t flags)
{
    int err = 0;
    zip_t* za = zip_open(zip_name(path).c_str(), ZIP_RDONLY, &err);
    if (za == nullptr) {
        throw std::runtime_error("cannot open zip");
    }
    const std::string name(entry);
    zip_stat_t st;
    if (zip_stat(za, name.c_str(), 0, &st) != 0) {
        zip_close(za);
        throw std::runtime_error("no entry " + name);
    }
    zip_file_t* f = zip_fopen(za, name.c_str(), flags);
    std::string out((flags & ZIP_FL_COMPRESSED) ? st.comp_size : st.size, '\0');
    const zip_int64_t got = zip_fread(f, out.data(), out.size());
    zip_fclose(f);
    zip_close(za);
    out.resize(got < 0 ? 0 : static_cast<std::size_t>(got));
    return out;
}

}  // namespace

std::string raw_entry(const std::filesystem::path& zip, std::string_view entry)
{
    return read_entry(zip, entry, ZIP_FL_COMPRESSED);
}

std::string entry_text(const std::filesystem::path& zip, std::string_view entry) { return read_entry(zip, entry, 0); }

std::vector<std::string> entry_names(const std::filesystem::path& path)
{
    int err = 0;
    zip_t* za = zip_open(zip_name(path).c_str(), ZIP_RDONLY, &err);
    std::vector<std::string> out;
    if (za == nullptr) {
        return out;
    }
    for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) {
        out.emplace_back(zip_get_name(za, static_cast<zip_uint64_t>(i), 0));
    }
    zip_close(za);
    return out;
}

}  // namespace nivora::test
