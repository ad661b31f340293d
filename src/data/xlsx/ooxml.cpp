#include "data/xlsx/ooxml.h"

#include "data/xlsx/xml_scan.h"

#include "utils/text.h"

#include <expat.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <set>

namespace nivora::xlsx::detail {

std::string_view local_name(const char* qualified)
{
    std::string_view s(qualified);
    const auto colon = s.find(':');
    return colon == std::string_view::npos ? s : s.substr(colon + 1);
}

bool has_name(const pugi::xml_node& node, std::string_view local) { return local_name(node.name()) == local; }

pugi::xml_node child(const pugi::xml_node& node, std::string_view local)
{
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
        if (c.type() == pugi::node_element && has_name(c, local)) {
            return c;
        }
    }
    return {};
}

const char* attr(const pugi::xml_node& node, std::string_view local)
{
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
        if (local_name(a.name()) == local) {
            return a.value();
        }
    }
    return "";
}

namespace {

// Length of an "_xHHHH_" escape at s[i], or 0; the code point goes to cp.
std::size_t escape_at(std::string_view s, std::size_t i, char32_t& cp)
{
    if (i + 7 > s.size() || s[i] != '_' || s[i + 1] != 'x' || s[i + 6] != '_') {
        return 0;
    }
    char32_t v = 0;
    for (std::size_t k = i + 2; k < i + 6; ++k) {
        const int h = utils::hex_digit_value(s[k]);
        if (h < 0) {
            return 0;
        }
        v = v * 16 + static_cast<char32_t>(h);
    }
    cp = v;
    return 7;
}

bool needs_escape(char32_t cp) { return (cp < 0x20 && cp != '\t' && cp != '\n') || cp == 0xFFFE || cp == 0xFFFF; }

long to_long(std::string_view s, long fallback)
{
    long v = 0;
    auto res = std::from_chars(s.data(), s.data() + s.size(), v);
    return res.ec == std::errc() && res.ptr == s.data() + s.size() ? v : fallback;
}

}  // namespace

std::string unescape_text(std::string_view s)
{
    if (s.find("_x") == std::string_view::npos) {
        return std::string(s);
    }
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        char32_t cp = 0;
        const std::size_t n = escape_at(s, i, cp);
        if (n == 0) {
            out += s[i++];
            continue;
        }
        if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        out += utils::to_utf8(cp);
        i += n;
    }
    return out;
}

std::string escape_text(std::string_view s)
{
    bool plain = utils::is_valid_utf8(s);
    if (plain) {
        for (unsigned char c : s) {
            if ((c < 0x20 && c != '\t' && c != '\n') || c == 0xEF) {
                plain = false;
                break;
            }
        }
        plain = plain && s.find("_x") == std::string_view::npos;
    }
    if (plain) {
        return std::string(s);
    }
    std::string out;
    out.reserve(s.size() + 16);
    const std::string utf8 = utils::is_valid_utf8(s) ? std::string(s) : utils::to_utf8(utils::code_points(s));
    const std::string_view v(utf8);
    std::size_t i = 0;
    for (char32_t cp : utils::code_points(v)) {
        const std::string enc = utils::to_utf8(cp);
        char32_t ignored = 0;
        if (needs_escape(cp)) {
            char buf[8];
            static const char* HEX = "0123456789ABCDEF";
            buf[0] = '_';
            buf[1] = 'x';
            for (int k = 0; k < 4; ++k) {
                buf[2 + k] = HEX[(cp >> (12 - 4 * k)) & 0xF];
            }
            buf[6] = '_';
            out.append(buf, 7);
        } else if (cp == '_' && escape_at(v, i, ignored) != 0) {
            // A literal "_xHHHH_" keeps its meaning by escaping its underscore.
            out += "_x005F_";
        } else {
            out += enc;
        }
        i += enc.size();
    }
    return out;
}

bool is_builtin_date_format(long id)
{
    return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || id == 45 || id == 47 || (id >= 50 && id <= 58);
}

bool is_date_format_code(std::string_view code)
{
    // Only the first section matters; quoted text, escaped characters,
    // padding and colour or locale brackets are not format letters.
    for (std::size_t i = 0; i < code.size(); ++i) {
        const char c = code[i];
        if (c == ';') {
            return false;
        }
        if (c == '"') {
            const auto end = code.find('"', i + 1);
            if (end == std::string_view::npos) {
                return false;
            }
            i = end;
        } else if (c == '\\' || c == '_' || c == '*') {
            ++i;
        } else if (c == '[') {
            const auto end = code.find(']', i + 1);
            if (end == std::string_view::npos) {
                return false;
            }
            std::string inner(code.substr(i + 1, end - i - 1));
            std::transform(inner.begin(), inner.end(), inner.begin(),
                           [](char ch) { return static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch); });
            // Elapsed time ([h]:mm:ss) is a duration, read as a number.
            if (inner == "h" || inner == "hh" || inner == "m" || inner == "mm" || inner == "s" || inner == "ss") {
                return false;
            }
            i = end;
        } else if (std::strchr("dmyhsDMYHS", c) != nullptr) {
            return true;
        }
    }
    return false;
}

pugi::xml_document parse_tree(PackageReader& pkg, std::size_t index)
{
    const std::string bytes = pkg.read(index, pkg.limits().max_tree_part_bytes);
    pugi::xml_document doc;
    const auto flags = pugi::parse_default | pugi::parse_ws_pcdata_single | pugi::parse_doctype;
    const pugi::xml_parse_result res = doc.load_buffer(bytes.data(), bytes.size(), flags, pugi::encoding_auto);
    if (!res) {
        pkg.fail(ErrorKind::damaged, pkg.names()[index] + ": " + res.description());
    }
    // Workbook parts never carry a DTD; one is a sign of an entity attack.
    for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling()) {
        if (n.type() == pugi::node_doctype) {
            pkg.fail(ErrorKind::damaged, pkg.names()[index] + ": DTD refused");
        }
    }
    return doc;
}

void string_item_text(const pugi::xml_node& node, std::string& out)
{
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element) {
            continue;
        }
        const std::string_view n = local_name(c.name());
        if (n == "t") {
            out += c.text().get();
        } else if (n == "r") {
            string_item_text(c, out);
        }
    }
}

namespace {

struct Relationship {
    std::string type;  // the last segment of the type URI
    std::string target;
};

std::vector<std::pair<std::string, Relationship>> read_rels(PackageReader& pkg, std::string_view part)
{
    std::vector<std::pair<std::string, Relationship>> out;
    const auto idx = pkg.find(rels_name_for(part));
    if (!idx) {
        return out;
    }
    const pugi::xml_document doc = parse_tree(pkg, *idx);
    const std::string base = dir_of(part);
    for (pugi::xml_node r = doc.document_element().first_child(); r; r = r.next_sibling()) {
        if (r.type() != pugi::node_element || !has_name(r, "Relationship")) {
            continue;
        }
        if (std::string_view(attr(r, "TargetMode")) == "External") {
            continue;
        }
        std::string_view type = attr(r, "Type");
        const auto slash = type.rfind('/');
        Relationship rel{std::string(slash == std::string_view::npos ? type : type.substr(slash + 1)),
                         resolve_target(base, attr(r, "Target"))};
        out.emplace_back(attr(r, "Id"), std::move(rel));
    }
    return out;
}

}  // namespace

std::string find_workbook_part(PackageReader& pkg)
{
    for (const auto& [id, rel] : read_rels(pkg, "")) {
        if (rel.type == "officeDocument" && pkg.find(rel.target)) {
            if (utils::ends_with(utils::ascii_lower(rel.target), ".bin")) {
                pkg.fail(ErrorKind::binary_workbook, rel.target);
            }
            return rel.target;
        }
    }
    if (const auto ct = pkg.find("[Content_Types].xml")) {
        const pugi::xml_document doc = parse_tree(pkg, *ct);
        for (pugi::xml_node o = doc.document_element().first_child(); o; o = o.next_sibling()) {
            const std::string_view type = attr(o, "ContentType");
            if (has_name(o, "Override") && type.find("spreadsheetml.sheet.main") != std::string_view::npos) {
                const std::string part = resolve_target("", attr(o, "PartName"));
                if (pkg.find(part)) {
                    return part;
                }
            }
        }
    }
    if (pkg.find("xl/workbook.xml")) {
        return "xl/workbook.xml";
    }
    if (pkg.find("xl/workbook.bin")) {
        pkg.fail(ErrorKind::binary_workbook, "xl/workbook.bin");
    }
    pkg.fail(ErrorKind::not_xlsx, "no workbook part");
}

namespace {

// Where Excel and the other writers put a part: the workbook's folder and the
// usual name. Used when the relationships do not say.
std::optional<std::string> conventional_part(PackageReader& pkg, const std::string& dir, std::string_view name)
{
    std::string part = dir.empty() ? std::string(name) : dir + "/" + std::string(name);
    if (pkg.find(part)) {
        return part;
    }
    return std::nullopt;
}

// Sheets that no relationship leads to, found by the names writers give
// worksheets: "sheetN.xml" by tab position, else by sheet id. Chart sheets
// are numbered apart from worksheets, so with any chart sheet in the package
// a position may point at another tab's cells: then nothing is guessed.
void find_sheets_by_convention(PackageReader& pkg, BookInfo& book, const std::vector<long>& sheet_ids,
                               const std::vector<char>& unresolved)
{
    const std::string dir = dir_of(book.workbook_part);
    const std::string chart_dir = utils::ascii_lower((dir.empty() ? std::string() : dir + "/") + "chartsheets/");
    const bool has_charts = std::any_of(pkg.names().begin(), pkg.names().end(), [&](const std::string& name) {
        return utils::ascii_lower(name).starts_with(chart_dir);
    });
    if (has_charts) {
        return;
    }
    std::set<std::string> taken;
    for (const SheetRef& s : book.sheets) {
        if (!s.part.empty()) {
            taken.insert(utils::ascii_lower(s.part));
        }
    }
    for (std::size_t i = 0; i < book.sheets.size(); ++i) {
        if (unresolved[i] == 0) {
            continue;
        }
        std::vector<long> numbers{static_cast<long>(i + 1)};
        if (sheet_ids[i] > 0) {
            numbers.push_back(sheet_ids[i]);
        }
        for (const long n : numbers) {
            const auto part = conventional_part(pkg, dir, "worksheets/sheet" + std::to_string(n) + ".xml");
            if (part && taken.insert(utils::ascii_lower(*part)).second) {
                book.sheets[i].part = *part;
                book.sheets[i].worksheet = true;
                book.sheets[i].by_convention = true;
                break;
            }
        }
    }
}

}  // namespace

BookInfo read_book_info(PackageReader& pkg)
{
    BookInfo book;
    book.workbook_part = find_workbook_part(pkg);
    const auto rels = read_rels(pkg, book.workbook_part);
    book.has_relationships = pkg.find(rels_name_for(book.workbook_part)).has_value();
    auto target_of = [&](std::string_view id) -> const Relationship* {
        for (const auto& [rid, rel] : rels) {
            if (rid == id) {
                return &rel;
            }
        }
        return nullptr;
    };
    for (const auto& [rid, rel] : rels) {
        if (rel.type == "styles" && book.styles_part.empty() && pkg.find(rel.target)) {
            book.styles_part = rel.target;
        } else if (rel.type == "sharedStrings" && book.shared_strings_part.empty() && pkg.find(rel.target)) {
            book.shared_strings_part = rel.target;
        }
    }
    // Without them dates would read as numbers and every text cell as empty.
    const std::string dir = dir_of(book.workbook_part);
    if (book.styles_part.empty()) {
        book.styles_part = conventional_part(pkg, dir, "styles.xml").value_or("");
    }
    if (book.shared_strings_part.empty()) {
        book.shared_strings_part = conventional_part(pkg, dir, "sharedStrings.xml").value_or("");
    }

    const pugi::xml_document doc = parse_tree(pkg, *pkg.find(book.workbook_part));
    const pugi::xml_node wb = doc.document_element();
    if (const pugi::xml_node pr = child(wb, "workbookPr")) {
        const std::string_view v = attr(pr, "date1904");
        book.date1904 = v == "1" || v == "true";
    }
    std::vector<long> sheet_ids;
    std::vector<char> unresolved;
    if (const pugi::xml_node sheets = child(wb, "sheets")) {
        for (pugi::xml_node s = sheets.first_child(); s; s = s.next_sibling()) {
            if (s.type() != pugi::node_element || !has_name(s, "sheet")) {
                continue;
            }
            SheetRef ref;
            ref.title = attr(s, "name");
            ref.rel_id = attr(s, "id");
            const Relationship* rel = target_of(ref.rel_id);
            if (rel != nullptr) {
                ref.worksheet = rel->type == "worksheet";
                if (pkg.find(rel->target)) {
                    ref.part = rel->target;
                }
            }
            sheet_ids.push_back(to_long(attr(s, "sheetId"), 0));
            unresolved.push_back(rel == nullptr ? 1 : 0);
            book.sheets.push_back(std::move(ref));
        }
    }
    if (book.sheets.empty()) {
        pkg.fail(ErrorKind::not_xlsx, "workbook without sheets");
    }
    find_sheets_by_convention(pkg, book, sheet_ids, unresolved);
    if (const pugi::xml_node views = child(wb, "bookViews")) {
        if (const pugi::xml_node view = child(views, "workbookView")) {
            const long tab = to_long(attr(view, "activeTab"), 0);
            if (tab > 0 && static_cast<std::size_t>(tab) < book.sheets.size()) {
                book.active = static_cast<std::size_t>(tab);
            }
        }
    }
    // A chart sheet shown on opening holds no cells: the rows the user means
    // are on the first worksheet.
    if (!book.sheets[book.active].readable()) {
        const auto first =
            std::find_if(book.sheets.begin(), book.sheets.end(), [](const SheetRef& s) { return s.readable(); });
        if (first != book.sheets.end()) {
            book.active = static_cast<std::size_t>(first - book.sheets.begin());
        }
    }
    return book;
}

void fail_unreadable_sheet(PackageReader& pkg, const BookInfo& book, const SheetRef& sheet)
{
    const bool any_worksheet =
        std::any_of(book.sheets.begin(), book.sheets.end(), [](const SheetRef& s) { return s.worksheet; });
    if (!sheet.worksheet && !any_worksheet) {
        pkg.fail(ErrorKind::not_worksheet, "only chart sheets");
    }
    // What the sheet holds is not in the package, or no relationship says
    // where: the file is incomplete, not a chart.
    pkg.fail(ErrorKind::sheet_missing,
             "sheet " + sheet.title + (book.has_relationships ? "" : ", no workbook relationships"));
}

std::vector<char> date_styles(const pugi::xml_document& styles)
{
    const pugi::xml_node root = styles.document_element();
    std::vector<std::pair<long, bool>> custom;
    if (const pugi::xml_node fmts = child(root, "numFmts")) {
        for (pugi::xml_node f = fmts.first_child(); f; f = f.next_sibling()) {
            if (f.type() == pugi::node_element && has_name(f, "numFmt")) {
                custom.emplace_back(to_long(attr(f, "numFmtId"), -1), is_date_format_code(attr(f, "formatCode")));
            }
        }
    }
    std::vector<char> out;
    if (const pugi::xml_node xfs = child(root, "cellXfs")) {
        for (pugi::xml_node xf = xfs.first_child(); xf; xf = xf.next_sibling()) {
            if (xf.type() != pugi::node_element || !has_name(xf, "xf")) {
                continue;
            }
            const long id = to_long(attr(xf, "numFmtId"), 0);
            bool is_date = is_builtin_date_format(id);
            for (const auto& [cid, date] : custom) {
                if (cid == id) {
                    is_date = date;
                }
            }
            out.push_back(is_date ? 1 : 0);
        }
    }
    return out;
}

std::vector<char> read_date_styles(PackageReader& pkg, const BookInfo& book)
{
    if (book.styles_part.empty()) {
        return {};
    }
    return date_styles(parse_tree(pkg, *pkg.find(book.styles_part)));
}

const char* stream_attr(const char** attrs, std::string_view local)
{
    for (const char** a = attrs; *a != nullptr; a += 2) {
        if (local_name(a[0]) == local) {
            return a[1];
        }
    }
    return nullptr;
}

namespace {

struct ExpatState {
    XML_Parser parser;
    StreamHandler* handler;
    bool refused = false;
};

void XMLCALL on_start(void* data, const XML_Char* name, const XML_Char** attrs)
{
    auto* st = static_cast<ExpatState*>(data);
    st->handler->start(local_name(name), attrs);
    if (st->handler->stop) {
        XML_StopParser(st->parser, XML_FALSE);
    }
}

void XMLCALL on_end(void* data, const XML_Char* name)
{
    auto* st = static_cast<ExpatState*>(data);
    st->handler->end(local_name(name));
    if (st->handler->stop) {
        XML_StopParser(st->parser, XML_FALSE);
    }
}

void XMLCALL on_text(void* data, const XML_Char* s, int len) { static_cast<ExpatState*>(data)->handler->text(s, len); }

// Workbook parts never carry a DTD; one is a sign of an entity attack.
void XMLCALL on_doctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int)
{
    auto* st = static_cast<ExpatState*>(data);
    st->refused = true;
    XML_StopParser(st->parser, XML_FALSE);
}

}  // namespace

namespace {

void parse_with_expat(PackageReader& pkg, std::size_t index, StreamHandler& handler)
{
    XML_Parser parser = XML_ParserCreate(nullptr);
    if (parser == nullptr) {
        throw std::bad_alloc();
    }
    struct Free {
        XML_Parser p;
        ~Free() { XML_ParserFree(p); }
    } free_parser{parser};
    ExpatState st{parser, &handler};
    XML_SetUserData(parser, &st);
    XML_SetElementHandler(parser, on_start, on_end);
    XML_SetCharacterDataHandler(parser, on_text);
    XML_SetStartDoctypeDeclHandler(parser, on_doctype);
    XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_NEVER);

    const std::string& name = pkg.names()[index];
    auto check = [&](XML_Status status) {
        if (st.refused) {
            pkg.fail(ErrorKind::damaged, name + ": DTD refused");
        }
        if (status == XML_STATUS_ERROR && !handler.stop) {
            pkg.fail(ErrorKind::damaged, name + ": " + XML_ErrorString(XML_GetErrorCode(parser)) + " at line " +
                                             std::to_string(XML_GetCurrentLineNumber(parser)));
        }
    };
    pkg.stream(index, [&](const char* data, std::size_t n) {
        check(XML_Parse(parser, data, static_cast<int>(n), XML_FALSE));
        return !handler.stop;
    });
    if (!handler.stop) {
        check(XML_Parse(parser, nullptr, 0, XML_TRUE));
    }
}

}  // namespace

void parse_stream(PackageReader& pkg, std::size_t index, StreamHandler& handler)
{
    const std::string& name = pkg.names()[index];
    XmlScanner scanner(handler);
    bool decided = false;
    bool utf8 = true;
    std::string first;
    pkg.stream(index, [&](const char* data, std::size_t n) {
        if (!decided) {
            // Enough bytes to read the declaration, then choose the parser.
            first.append(data, n);
            if (first.size() < 256) {
                return true;
            }
            decided = true;
            utf8 = looks_utf8(first.data(), first.size());
            if (!utf8) {
                return false;
            }
            data = first.data();
            n = first.size();
        }
        if (!scanner.feed(data, n, false)) {
            pkg.fail(ErrorKind::damaged, name + ": " + scanner.error());
        }
        return !handler.stop;
    });
    if (!decided) {
        utf8 = looks_utf8(first.data(), first.size());
        if (utf8 && !scanner.feed(first.data(), first.size(), false)) {
            pkg.fail(ErrorKind::damaged, name + ": " + scanner.error());
        }
    }
    if (!utf8) {
        // Another encoding (UTF-16 is allowed): the general parser, from the start.
        handler.stop = false;
        parse_with_expat(pkg, index, handler);
        return;
    }
    if (!handler.stop && !scanner.feed(nullptr, 0, true)) {
        pkg.fail(ErrorKind::damaged, name + ": " + scanner.error());
    }
}

namespace {

// <sst><si><t>..</t></si> or rich text <si><r><t>..</t></r>...</si>;
// phonetic runs (<rPh>) are not part of the text.
struct SharedStringsHandler : StreamHandler {
    std::vector<std::string>& out;
    std::size_t max_count;
    bool over = false;
    int phonetic = 0;
    bool in_si = false;
    bool in_t = false;
    std::string current;

    SharedStringsHandler(std::vector<std::string>& o, std::size_t m) : out(o), max_count(m) {}

    void start(std::string_view name, const char** attrs) override
    {
        if (name == "si") {
            in_si = true;
            current.clear();
        } else if (name == "rPh") {
            ++phonetic;
        } else if (name == "t" && in_si && phonetic == 0) {
            in_t = true;
        } else if (name == "sst") {
            if (const char* n = stream_attr(attrs, "uniqueCount")) {
                out.reserve(std::min<std::size_t>(static_cast<std::size_t>(to_long(n, 0) > 0 ? to_long(n, 0) : 0),
                                                  std::min<std::size_t>(max_count, 1 << 16)));
            }
        }
    }
    void end(std::string_view name) override
    {
        if (name == "t") {
            in_t = false;
        } else if (name == "rPh") {
            --phonetic;
        } else if (name == "si") {
            in_si = false;
            if (out.size() >= max_count) {
                over = true;
                stop = true;
                return;
            }
            if (current.find("_x") == std::string::npos) {
                out.push_back(std::move(current));
                current.clear();
            } else {
                out.push_back(unescape_text(current));
            }
        }
    }
    void text(const char* s, int len) override
    {
        if (in_t) {
            current.append(s, static_cast<std::size_t>(len));
        }
    }
};

}  // namespace

std::vector<std::string> read_shared_strings(PackageReader& pkg, const BookInfo& book)
{
    std::vector<std::string> out;
    if (book.shared_strings_part.empty()) {
        return out;
    }
    const std::size_t index = *pkg.find(book.shared_strings_part);
    const std::size_t max_count = pkg.limits().max_shared_strings;
    SharedStringsHandler h(out, max_count);
    parse_stream(pkg, index, h);
    if (h.over) {
        pkg.fail(ErrorKind::too_large, "more than " + std::to_string(h.max_count) + " shared strings");
    }
    return out;
}

namespace {

int days_in_month(int year, int month)
{
    static const int DAYS[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : DAYS[month - 1];
}

// Milliseconds of "HH:MM:SS.fff…" rounded to the nearest, so that
// 10:00:59.9999998 is 10:01:00; -1 when it is no time.
long long iso_time_ms(const std::string& text)
{
    int h = 0, mi = 0, sec = 0;
    if (std::sscanf(text.c_str(), "%d:%d:%d", &h, &mi, &sec) < 2 || text.size() < 5 || text[2] != ':') {
        return -1;
    }
    double frac = 0;
    const auto dot = text.find('.');
    if (dot != std::string::npos) {
        frac = std::atof(("0" + text.substr(dot)).c_str());
    }
    return (h * 3600LL + mi * 60LL + sec) * 1000 + std::llround(frac * 1000);
}

void set_time(DateTime& dt, long long ms)
{
    dt.hour = static_cast<int>(ms / 3600000);
    dt.minute = static_cast<int>(ms / 60000 % 60);
    dt.second = static_cast<int>(ms / 1000 % 60);
    dt.millisecond = static_cast<int>(ms % 1000);
}

bool parse_iso(std::string_view s, DateTime& dt)
{
    const std::string text(s);
    int y = 0, mo = 0, d = 0;
    if (std::sscanf(text.c_str(), "%d-%d-%d", &y, &mo, &d) == 3 && text.size() >= 10 && text[4] == '-') {
        if (mo < 1 || mo > 12 || d < 1 || d > days_in_month(y, mo)) {
            return false;
        }
        dt = DateTime{y, mo, d, 0, 0, 0, 0, true};
        if (text.size() > 11 && (text[10] == 'T' || text[10] == ' ')) {
            long long ms = iso_time_ms(text.substr(11));
            if (ms < 0) {
                return false;
            }
            if (ms >= 86400000) {
                // Rounded up into the next day.
                ms -= 86400000;
                if (++dt.day > days_in_month(dt.year, dt.month)) {
                    dt.day = 1;
                    if (++dt.month > 12) {
                        dt.month = 1;
                        ++dt.year;
                    }
                }
            }
            set_time(dt, ms);
        }
        return true;
    }
    const long long ms = iso_time_ms(text);
    if (ms < 0) {
        return false;
    }
    dt = DateTime{0, 0, 0, 0, 0, 0, 0, false};
    // A time alone has no day to carry into.
    set_time(dt, std::min(ms, 86400000LL - 1));
    return true;
}

}  // namespace

Cell decode_cell(std::string_view type, long style, std::string_view v, const std::string* inline_text,
                 const DecodeContext& ctx)
{
    if (type == "s") {
        const long idx = to_long(v, -1);
        if (ctx.shared_strings != nullptr && idx >= 0 && static_cast<std::size_t>(idx) < ctx.shared_strings->size()) {
            return (*ctx.shared_strings)[static_cast<std::size_t>(idx)];
        }
        return std::monostate{};
    }
    if (type == "inlineStr") {
        return unescape_text(inline_text != nullptr ? std::string_view(*inline_text) : v);
    }
    if (type == "str" || type == "e") {
        return unescape_text(v);
    }
    if (type == "b") {
        // A boolean cell without a value is an empty cell, not FALSE.
        const std::string value = utils::trim(v);
        if (value.empty()) {
            return std::monostate{};
        }
        return value == "1" || value == "true";
    }
    if (type == "d") {
        DateTime dt;
        if (parse_iso(v, dt)) {
            return dt;
        }
        return v.empty() ? Cell{} : Cell{std::string(v)};
    }
    // A number, or an untyped cell; spaces around it are tolerated.
    while (!v.empty() && (v.front() == ' ' || v.front() == '\n' || v.front() == '\t' || v.front() == '\r')) {
        v.remove_prefix(1);
    }
    while (!v.empty() && (v.back() == ' ' || v.back() == '\n' || v.back() == '\t' || v.back() == '\r')) {
        v.remove_suffix(1);
    }
    if (v.empty()) {
        return std::monostate{};
    }
    double number = 0;
    const char* begin = v.data();
    if (!v.empty() && v.front() == '+') {
        ++begin;
    }
    auto res = std::from_chars(begin, v.data() + v.size(), number);
    if (res.ec != std::errc() || res.ptr != v.data() + v.size()) {
        return std::string(v);
    }
    if (style >= 0 && ctx.date_styles != nullptr && static_cast<std::size_t>(style) < ctx.date_styles->size() &&
        (*ctx.date_styles)[static_cast<std::size_t>(style)] != 0) {
        DateTime dt;
        if (serial_to_date_time(number, ctx.date1904, dt)) {
            return dt;
        }
    }
    return number;
}

void serialise_into(const pugi::xml_document& doc, std::string& out)
{
    struct Writer : pugi::xml_writer {
        std::string& out;
        explicit Writer(std::string& o) : out(o) {}
        void write(const void* data, std::size_t size) override { out.append(static_cast<const char*>(data), size); }
    } w(out);
    out.clear();
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
    doc.save(w, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
}

std::string serialise(const pugi::xml_document& doc)
{
    std::string out;
    serialise_into(doc, out);
    return out;
}

}  // namespace nivora::xlsx::detail
