#include "data/xlsx/workbook.h"

#include "data/xlsx/ooxml.h"
#include "data/xlsx/package.h"
#include "utils/text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <set>

namespace nivora::xlsx {

using detail::attr;
using detail::child;
using detail::has_name;

namespace {

const char* NS_MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const char* NS_REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
const char* NS_PKG_REL = "http://schemas.openxmlformats.org/package/2006/relationships";
const char* NS_CT = "http://schemas.openxmlformats.org/package/2006/content-types";
const char* REL_TYPE_BASE = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
const char* CT_STYLES = "application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml";

// Children of <worksheet> in the order the schema demands.
const char* const WORKSHEET_ORDER[] = {"sheetPr",
                                       "dimension",
                                       "sheetViews",
                                       "sheetFormatPr",
                                       "cols",
                                       "sheetData",
                                       "sheetCalcPr",
                                       "sheetProtection",
                                       "protectedRanges",
                                       "scenarios",
                                       "autoFilter",
                                       "sortState",
                                       "dataConsolidate",
                                       "customSheetViews",
                                       "mergeCells",
                                       "phoneticPr",
                                       "conditionalFormatting",
                                       "dataValidations",
                                       "hyperlinks",
                                       "printOptions",
                                       "pageMargins",
                                       "pageSetup",
                                       "headerFooter",
                                       "rowBreaks",
                                       "colBreaks",
                                       "customProperties",
                                       "cellWatches",
                                       "ignoredErrors",
                                       "smartTags",
                                       "drawing",
                                       "legacyDrawing",
                                       "legacyDrawingHF",
                                       "drawingHF",
                                       "picture",
                                       "oleObjects",
                                       "controls",
                                       "webPublishItems",
                                       "tableParts",
                                       "extLst"};

const char* const STYLESHEET_ORDER[] = {"numFmts",    "fonts", "fills",       "borders", "cellStyleXfs", "cellXfs",
                                        "cellStyles", "dxfs",  "tableStyles", "colors",  "extLst"};

template <std::size_t N> int order_of(const char* const (&order)[N], std::string_view name)
{
    for (std::size_t i = 0; i < N; ++i) {
        if (name == order[i]) {
            return static_cast<int>(i);
        }
    }
    return static_cast<int>(N);  // unknown elements stay where they are, last
}

std::string prefix_of(const pugi::xml_node& node)
{
    const std::string_view name(node.name());
    const auto colon = name.find(':');
    return colon == std::string_view::npos ? std::string() : std::string(name.substr(0, colon + 1));
}

// The child `local` of parent, created at its schema place when missing.
template <std::size_t N>
pugi::xml_node ensure_child(pugi::xml_node parent, const char* const (&order)[N], const char* local)
{
    if (pugi::xml_node found = child(parent, local)) {
        return found;
    }
    const int want = order_of(order, local);
    const std::string name = prefix_of(parent) + local;
    for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling()) {
        if (c.type() == pugi::node_element && order_of(order, detail::local_name(c.name())) > want) {
            return parent.insert_child_before(name.c_str(), c);
        }
    }
    return parent.append_child(name.c_str());
}

std::size_t to_size(std::string_view s)
{
    std::size_t v = 0;
    auto res = std::from_chars(s.data(), s.data() + s.size(), v);
    return res.ec == std::errc() && res.ptr == s.data() + s.size() ? v : 0;
}

long to_long(std::string_view s, long fallback)
{
    long v = 0;
    auto res = std::from_chars(s.data(), s.data() + s.size(), v);
    return res.ec == std::errc() && res.ptr == s.data() + s.size() ? v : fallback;
}

std::string number_xml(double v)
{
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, res.ptr);
}

void set_attr(pugi::xml_node node, const char* name, const char* value)
{
    pugi::xml_attribute a = node.attribute(name);
    if (!a) {
        a = node.append_attribute(name);
    }
    a.set_value(value);
}

pugi::xml_document parse_string(const std::string& xml)
{
    pugi::xml_document doc;
    doc.load_buffer(xml.data(), xml.size(), pugi::parse_default | pugi::parse_ws_pcdata_single);
    return doc;
}

// Excel refuses sheet names with []:*?/\ and longer than 31 characters.
std::string sheet_title(std::string_view title)
{
    std::string clean;
    for (char32_t cp : utils::code_points(title)) {
        if (cp == '[' || cp == ']' || cp == ':' || cp == '*' || cp == '?' || cp == '/' || cp == '\\' || cp < 0x20) {
            cp = '_';
        }
        clean += utils::to_utf8(cp);
    }
    clean = utils::take(clean, 31);
    return clean.empty() ? "Sheet1" : clean;
}

const std::string NEW_STYLES = std::string("<styleSheet xmlns=\"") + NS_MAIN +
                               "\"><fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Calibri\"/>"
                               "<family val=\"2\"/></font></fonts><fills count=\"2\"><fill><patternFill "
                               "patternType=\"none\"/></fill><fill><patternFill patternType=\"gray125\"/></fill>"
                               "</fills><borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/>"
                               "</border></borders><cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" "
                               "fillId=\"0\" borderId=\"0\"/></cellStyleXfs><cellXfs count=\"1\"><xf numFmtId=\"0\" "
                               "fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/></cellXfs><cellStyles "
                               "count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
                               "</styleSheet>";

enum class StyleKind { text, header, date_time };

// A parsed part that may be written back.
struct TreePart {
    std::string name;
    pugi::xml_document doc;
    bool loaded = false;
    bool dirty = false;
    std::string bytes;  // the last serialisation, kept for its capacity
};

std::string node_xml(const pugi::xml_node& node)
{
    struct Writer : pugi::xml_writer {
        std::string out;
        void write(const void* data, std::size_t size) override { out.append(static_cast<const char*>(data), size); }
    } w;
    node.print(w, "", pugi::format_raw);
    return w.out;
}

}  // namespace

struct Workbook::Impl {
    fs::path path;  // for messages; empty for a new workbook
    std::unique_ptr<detail::PackageReader> pkg;
    detail::BookInfo book;
    std::vector<std::string> shared_strings;
    std::vector<char> date_styles;

    TreePart content_types;
    TreePart workbook_rels;
    TreePart styles;
    std::vector<std::unique_ptr<Sheet>> sheets;
    std::string calc_chain_part;
    std::set<std::string> removed;  // lower-case part names
    // Parts of a new workbook, or added to a loaded one, in writing order.
    std::vector<std::pair<std::string, std::string>> fixed_parts;
    std::vector<std::string> new_part_order;
    std::map<std::pair<long, StyleKind>, long> style_cache;
    std::string zip_bytes;  // the last package written, kept for its capacity

    detail::DecodeContext ctx() const { return {&shared_strings, &date_styles, book.date1904}; }

    [[noreturn]] void fail(ErrorKind kind, const std::string& detail) const { detail::fail(kind, path, detail); }

    pugi::xml_document tree(const std::string& part) { return detail::parse_tree(*pkg, *pkg->find(part)); }

    void drop_calc_chain();
    void rebuild_relationships();
    void ensure_styles();
    long derive_style(long base, StyleKind kind);
    std::vector<detail::OutPart> parts_to_write();
};

struct Sheet::Impl {
    Workbook::Impl* book = nullptr;
    std::string title;
    TreePart part;
    std::string prefix;
    pugi::xml_node root;
    pugi::xml_node data;
    // Row elements by number, ascending.
    std::vector<std::pair<std::size_t, pugi::xml_node>> rows;

    // The rows, ROWS_PER_BLOCK at a time by position, serialised and
    // deflated once and kept until a row in the block changes: appending a
    // row then costs one block, not the whole sheet.
    struct Block {
        std::string deflated;
        std::uint32_t crc = 0;
        std::size_t size = 0;
        bool valid = false;
    };
    static constexpr std::size_t ROWS_PER_BLOCK = 128;
    std::vector<Block> blocks;
    std::string head;
    std::string tail;
    std::string head_deflated;
    std::string tail_deflated;
    std::string scratch;
    detail::Deflated deflated;

    // The range of cells, for <dimension>; computed when unknown.
    bool extent_known = false;
    std::size_t min_row = 0;  // 0: no cells
    std::size_t max_row = 0;
    std::size_t min_col = 0;
    std::size_t max_col = 0;

    std::string name(const char* local) const { return prefix + local; }
    void touch(std::size_t position)
    {
        if (position / ROWS_PER_BLOCK < blocks.size()) {
            blocks[position / ROWS_PER_BLOCK].valid = false;
        }
    }
    void touch_from(std::size_t position)
    {
        for (std::size_t b = position / ROWS_PER_BLOCK; b < blocks.size(); ++b) {
            blocks[b].valid = false;
        }
    }
    void widen(std::size_t row, std::size_t col)
    {
        if (!extent_known) {
            return;
        }
        if (min_row == 0) {
            min_row = max_row = row;
            min_col = max_col = col;
            return;
        }
        min_row = std::min(min_row, row);
        max_row = std::max(max_row, row);
        min_col = std::min(min_col, col);
        max_col = std::max(max_col, col);
    }
    const detail::Deflated& deflate_all();
    [[noreturn]] void fail(ErrorKind kind, const std::string& detail) const { book->fail(kind, detail); }

    void index_rows();
    void merge_duplicate_rows();
    std::size_t row_position(std::size_t row) const;  // first index with number >= row
    pugi::xml_node find_row(std::size_t row) const;
    pugi::xml_node ensure_row(std::size_t row);
    pugi::xml_node ensure_cell(std::size_t row, std::size_t column);
    Cell decode(const pugi::xml_node& c) const;
    void update_dimension();
};

namespace {

std::size_t cell_column(const pugi::xml_node& c)
{
    std::size_t col = 0;
    std::size_t row = 0;
    return parse_cell_ref(attr(c, "r"), col, row) ? col : 0;
}

bool is_xml_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool is_cell(const pugi::xml_node& n) { return n.type() == pugi::node_element && has_name(n, "c"); }

bool has_cells(const pugi::xml_node& row)
{
    for (pugi::xml_node c = row.first_child(); c; c = c.next_sibling()) {
        if (is_cell(c)) {
            return true;
        }
    }
    return false;
}

}  // namespace

// ---- Sheet ----

void Sheet::Impl::index_rows()
{
    rows.clear();
    blocks.clear();
    extent_known = false;
    std::size_t last = 0;
    bool sorted = true;
    for (pugi::xml_node r = data.first_child(); r; r = r.next_sibling()) {
        if (r.type() != pugi::node_element || !has_name(r, "row")) {
            continue;
        }
        std::size_t number = to_size(attr(r, "r"));
        if (number == 0) {
            // The row number may be left out: it is then the next one.
            number = last + 1;
            set_attr(r, "r", std::to_string(number).c_str());
        }
        if (number > MAX_ROWS) {
            fail(ErrorKind::damaged, part.name + ": row " + std::to_string(number));
        }
        std::size_t column = 0;
        for (pugi::xml_node c = r.first_child(); c; c = c.next_sibling()) {
            if (!is_cell(c)) {
                continue;
            }
            std::size_t col = 0;
            std::size_t ignored = 0;
            if (!parse_cell_ref(attr(c, "r"), col, ignored)) {
                if (c.attribute("r") || column + 1 > MAX_COLUMNS) {
                    fail(ErrorKind::damaged, part.name + ": cell " + attr(c, "r"));
                }
                col = column + 1;
            }
            set_attr(c, "r", cell_ref(col, number).c_str());
            column = col;
        }
        sorted = sorted && number > last;
        last = number;
        rows.emplace_back(number, r);
    }
    if (!sorted) {
        std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        merge_duplicate_rows();
    }
}

void Sheet::Impl::merge_duplicate_rows()
{
    // Some writers emit a row number twice. Reading takes the cells of both,
    // the later one winning in a column they share; so does editing, with
    // the cells moved into the first element.
    std::vector<std::pair<std::size_t, pugi::xml_node>> kept;
    kept.reserve(rows.size());
    for (const auto& [number, r] : rows) {
        if (kept.empty() || kept.back().first != number) {
            kept.emplace_back(number, r);
            continue;
        }
        pugi::xml_node target = kept.back().second;
        std::map<std::size_t, pugi::xml_node> cells;
        for (const pugi::xml_node& row : {target, r}) {
            for (pugi::xml_node c = row.first_child(); c;) {
                const pugi::xml_node next = c.next_sibling();
                if (is_cell(c)) {
                    if (auto it = cells.find(cell_column(c)); it != cells.end()) {
                        it->second.parent().remove_child(it->second);
                    }
                    cells[cell_column(c)] = c;
                }
                c = next;
            }
        }
        const pugi::xml_node ext = child(target, "extLst");
        for (const auto& [column, c] : cells) {
            if (ext) {
                target.insert_move_before(c, ext);
            } else {
                target.append_move(c);
            }
        }
        data.remove_child(r);
    }
    rows = std::move(kept);
}

std::size_t Sheet::Impl::row_position(std::size_t row) const
{
    auto it = std::lower_bound(rows.begin(), rows.end(), row, [](const auto& p, std::size_t r) { return p.first < r; });
    return static_cast<std::size_t>(it - rows.begin());
}

pugi::xml_node Sheet::Impl::find_row(std::size_t row) const
{
    const std::size_t pos = row_position(row);
    return pos < rows.size() && rows[pos].first == row ? rows[pos].second : pugi::xml_node();
}

pugi::xml_node Sheet::Impl::ensure_row(std::size_t row)
{
    if (row == 0 || row > MAX_ROWS) {
        fail(ErrorKind::too_large, "row " + std::to_string(row));
    }
    const std::size_t pos = row_position(row);
    if (pos < rows.size() && rows[pos].first == row) {
        return rows[pos].second;
    }
    pugi::xml_node node = pos < rows.size() ? data.insert_child_before(name("row").c_str(), rows[pos].second)
                                            : data.append_child(name("row").c_str());
    node.append_attribute("r").set_value(std::to_string(row).c_str());
    rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(pos), {row, node});
    touch_from(pos);
    return node;
}

pugi::xml_node Sheet::Impl::ensure_cell(std::size_t row, std::size_t column)
{
    if (column == 0 || column > MAX_COLUMNS) {
        fail(ErrorKind::too_large, "column " + std::to_string(column));
    }
    pugi::xml_node r = ensure_row(row);
    touch(row_position(row));
    widen(row, column);
    for (pugi::xml_node c = r.first_child(); c; c = c.next_sibling()) {
        if (!is_cell(c)) {
            continue;
        }
        const std::size_t col = cell_column(c);
        if (col == column) {
            return c;
        }
        if (col > column) {
            pugi::xml_node fresh = r.insert_child_before(name("c").c_str(), c);
            fresh.append_attribute("r").set_value(cell_ref(column, row).c_str());
            return fresh;
        }
    }
    // Cells go before a row's extension list, if it has one.
    pugi::xml_node ext = child(r, "extLst");
    pugi::xml_node fresh = ext ? r.insert_child_before(name("c").c_str(), ext) : r.append_child(name("c").c_str());
    fresh.append_attribute("r").set_value(cell_ref(column, row).c_str());
    return fresh;
}

Cell Sheet::Impl::decode(const pugi::xml_node& c) const
{
    const pugi::xml_attribute s = c.attribute("s");
    const long style = s ? to_long(s.value(), -1) : -1;
    const pugi::xml_node v = child(c, "v");
    const pugi::xml_node is = child(c, "is");
    std::string text;
    if (is) {
        detail::string_item_text(is, text);
    }
    return detail::decode_cell(attr(c, "t"), style, v ? v.text().get() : "", is ? &text : nullptr, book->ctx());
}

void Sheet::Impl::update_dimension()
{
    if (!extent_known) {
        extent_known = true;
        min_row = max_row = min_col = max_col = 0;
        for (const auto& [number, r] : rows) {
            for (pugi::xml_node c = r.first_child(); c; c = c.next_sibling()) {
                if (is_cell(c)) {
                    widen(number, cell_column(c));
                }
            }
        }
    }
    std::string ref = "A1";
    if (min_row != 0) {
        ref = cell_ref(min_col, min_row);
        if (max_row != min_row || max_col != min_col) {
            ref += ":" + cell_ref(max_col, max_row);
        }
    }
    pugi::xml_node dim = ensure_child(root, WORKSHEET_ORDER, "dimension");
    set_attr(dim, "ref", ref.c_str());
}

namespace {

struct AppendWriter : pugi::xml_writer {
    std::string& out;
    explicit AppendWriter(std::string& o) : out(o) {}
    void write(const void* data, std::size_t size) override { out.append(static_cast<const char*>(data), size); }
};

void escape_attribute(std::string_view v, std::string& out)
{
    for (char c : v) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '"': out += "&quot;"; break;
        case '\t': out += "&#9;"; break;
        case '\n': out += "&#10;"; break;
        case '\r': out += "&#13;"; break;
        default: out += c;
        }
    }
}

void open_tag(const pugi::xml_node& node, std::string& out)
{
    out += '<';
    out += node.name();
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
        out += ' ';
        out += a.name();
        out += "=\"";
        escape_attribute(a.value(), out);
        out += '"';
    }
    out += '>';
}

}  // namespace

const detail::Deflated& Sheet::Impl::deflate_all()
{
    update_dimension();
    AppendWriter to_head(head);
    head = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
    open_tag(root, head);
    pugi::xml_node c = root.first_child();
    for (; c && c != data; c = c.next_sibling()) {
        c.print(to_head, "", pugi::format_raw, pugi::encoding_utf8);
    }
    open_tag(data, head);
    tail = "</" + std::string(data.name()) + ">";
    AppendWriter to_tail(tail);
    for (c = data.next_sibling(); c; c = c.next_sibling()) {
        c.print(to_tail, "", pugi::format_raw, pugi::encoding_utf8);
    }
    tail += "</" + std::string(root.name()) + ">";

    head_deflated.clear();
    detail::deflate_piece(head, false, head_deflated);
    tail_deflated.clear();
    detail::deflate_piece(tail, true, tail_deflated);
    deflated.pieces.assign(1, head_deflated);
    deflated.crc = detail::crc32_of(head);
    deflated.size = head.size();

    blocks.resize((rows.size() + ROWS_PER_BLOCK - 1) / ROWS_PER_BLOCK);
    AppendWriter to_scratch(scratch);
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        Block& block = blocks[b];
        if (!block.valid) {
            scratch.clear();
            const std::size_t end = std::min(rows.size(), (b + 1) * ROWS_PER_BLOCK);
            for (std::size_t pos = b * ROWS_PER_BLOCK; pos < end; ++pos) {
                rows[pos].second.print(to_scratch, "", pugi::format_raw, pugi::encoding_utf8);
            }
            block.deflated.clear();
            detail::deflate_piece(scratch, false, block.deflated);
            block.crc = detail::crc32_of(scratch);
            block.size = scratch.size();
            block.valid = true;
        }
        deflated.pieces.push_back(block.deflated);
        deflated.crc = detail::crc32_join(deflated.crc, block.crc, block.size);
        deflated.size += block.size;
    }
    deflated.pieces.push_back(tail_deflated);
    deflated.crc = detail::crc32_join(deflated.crc, detail::crc32_of(tail), tail.size());
    deflated.size += tail.size();
    return deflated;
}

Sheet::Sheet(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Sheet::~Sheet() = default;

const std::string& Sheet::title() const { return impl_->title; }

std::size_t Sheet::last_used_row() const
{
    for (auto it = impl_->rows.rbegin(); it != impl_->rows.rend(); ++it) {
        if (has_cells(it->second)) {
            return it->first;
        }
    }
    return 0;
}

Cell Sheet::cell(std::size_t row, std::size_t column) const
{
    const pugi::xml_node r = impl_->find_row(row);
    for (pugi::xml_node c = r.first_child(); c; c = c.next_sibling()) {
        if (is_cell(c) && cell_column(c) == column) {
            return impl_->decode(c);
        }
    }
    return std::monostate{};
}

std::vector<Cell> Sheet::row_values(std::size_t row, std::size_t columns) const
{
    std::vector<Cell> out(columns);
    const pugi::xml_node r = impl_->find_row(row);
    for (pugi::xml_node c = r.first_child(); c; c = c.next_sibling()) {
        if (!is_cell(c)) {
            continue;
        }
        const std::size_t col = cell_column(c);
        if (col == 0 || (columns != 0 && col > columns)) {
            continue;
        }
        if (out.size() < col) {
            out.resize(col);
        }
        out[col - 1] = impl_->decode(c);
    }
    return out;
}

std::size_t Sheet::append_row(const std::vector<Cell>& values)
{
    Impl& s = *impl_;
    const std::size_t row = last_used_row() + 1;
    if (row > MAX_ROWS) {
        // Usually a sheet formatted down to its last row, not a full one.
        s.fail(ErrorKind::sheet_full, s.title);
    }
    pugi::xml_node r = s.ensure_row(row);
    // A row element may already wait here, formatted ahead by another tool:
    // hidden, 0.75 pt high or folded into a group. The row we add starts
    // plain, so that it is seen.
    for (pugi::xml_attribute a = r.first_attribute(); a;) {
        const pugi::xml_attribute next = a.next_attribute();
        if (std::string_view(a.name()) != "r") {
            r.remove_attribute(a);
        }
        a = next;
    }
    s.touch(s.row_position(row));
    s.part.dirty = true;
    pugi::xml_node ext = child(r, "extLst");
    for (std::size_t i = 0; i < values.size(); ++i) {
        const Cell& value = values[i];
        const auto* text = std::get_if<std::string>(&value);
        if (is_empty(value) || (text != nullptr && text->empty())) {
            continue;
        }
        pugi::xml_node c = ext ? r.insert_child_before(s.name("c").c_str(), ext) : r.append_child(s.name("c").c_str());
        c.append_attribute("r").set_value(cell_ref(i + 1, row).c_str());
        s.widen(row, i + 1);
        if (text != nullptr) {
            c.append_attribute("t").set_value("inlineStr");
            pugi::xml_node t = c.append_child(s.name("is").c_str()).append_child(s.name("t").c_str());
            const std::string escaped = detail::escape_text(*text);
            if (!escaped.empty() && (is_xml_space(escaped.front()) || is_xml_space(escaped.back()))) {
                t.append_attribute("xml:space").set_value("preserve");
            }
            t.append_child(pugi::node_pcdata).set_value(escaped.c_str());
        } else if (const auto* number = std::get_if<double>(&value)) {
            if (std::isfinite(*number)) {
                c.append_child(s.name("v").c_str())
                    .append_child(pugi::node_pcdata)
                    .set_value(number_xml(*number).c_str());
            } else {
                c.append_attribute("t").set_value("e");
                c.append_child(s.name("v").c_str()).append_child(pugi::node_pcdata).set_value("#NUM!");
            }
        } else if (const auto* flag = std::get_if<bool>(&value)) {
            c.append_attribute("t").set_value("b");
            c.append_child(s.name("v").c_str()).append_child(pugi::node_pcdata).set_value(*flag ? "1" : "0");
        } else if (const auto* dt = std::get_if<DateTime>(&value)) {
            c.append_attribute("s").set_value(s.book->derive_style(0, StyleKind::date_time));
            const double serial = date_time_to_serial(*dt, s.book->book.date1904);
            c.append_child(s.name("v").c_str()).append_child(pugi::node_pcdata).set_value(number_xml(serial).c_str());
        }
    }
    return row;
}

namespace {

void restyle(Sheet::Impl& s, std::size_t row, std::size_t column, StyleKind kind);

}  // namespace

void Sheet::set_text_format(std::size_t row, std::size_t column) { restyle(*impl_, row, column, StyleKind::text); }

void Sheet::set_bold_centred(std::size_t row, std::size_t column) { restyle(*impl_, row, column, StyleKind::header); }

void Sheet::freeze_panes(std::size_t rows, std::size_t columns)
{
    Impl& s = *impl_;
    s.part.dirty = true;
    pugi::xml_node views = ensure_child(s.root, WORKSHEET_ORDER, "sheetViews");
    pugi::xml_node view = child(views, "sheetView");
    if (!view) {
        view = views.append_child(s.name("sheetView").c_str());
        view.append_attribute("workbookViewId").set_value("0");
    }
    for (pugi::xml_node c = view.first_child(); c;) {
        pugi::xml_node next = c.next_sibling();
        if (c.type() == pugi::node_element && (has_name(c, "pane") || has_name(c, "selection"))) {
            view.remove_child(c);
        }
        c = next;
    }
    if (rows == 0 && columns == 0) {
        return;
    }
    const std::string top_left = cell_ref(columns + 1, rows + 1);
    const char* active = rows > 0 && columns > 0 ? "bottomRight" : (rows > 0 ? "bottomLeft" : "topRight");
    pugi::xml_node pane = view.prepend_child(s.name("pane").c_str());
    if (columns > 0) {
        pane.append_attribute("xSplit").set_value(std::to_string(columns).c_str());
    }
    if (rows > 0) {
        pane.append_attribute("ySplit").set_value(std::to_string(rows).c_str());
    }
    pane.append_attribute("topLeftCell").set_value(top_left.c_str());
    pane.append_attribute("activePane").set_value(active);
    pane.append_attribute("state").set_value("frozen");
    pugi::xml_node sel = view.insert_child_after(s.name("selection").c_str(), pane);
    sel.append_attribute("pane").set_value(active);
    sel.append_attribute("activeCell").set_value(top_left.c_str());
    sel.append_attribute("sqref").set_value(top_left.c_str());
}

void Sheet::set_column_width(std::size_t column, double width)
{
    Impl& s = *impl_;
    if (column == 0 || column > MAX_COLUMNS) {
        s.fail(ErrorKind::too_large, "column " + std::to_string(column));
    }
    s.part.dirty = true;
    pugi::xml_node cols = ensure_child(s.root, WORKSHEET_ORDER, "cols");
    pugi::xml_node covering;
    // Take the column out of any range that holds it, keeping the rest.
    for (pugi::xml_node c = cols.first_child(); c;) {
        pugi::xml_node next = c.next_sibling();
        if (c.type() == pugi::node_element && has_name(c, "col")) {
            const std::size_t lo = to_size(attr(c, "min"));
            const std::size_t hi = to_size(attr(c, "max"));
            if (lo <= column && column <= hi) {
                if (lo < column) {
                    pugi::xml_node left = cols.insert_copy_before(c, c);
                    set_attr(left, "max", std::to_string(column - 1).c_str());
                }
                if (column < hi) {
                    pugi::xml_node right = cols.insert_copy_after(c, c);
                    set_attr(right, "min", std::to_string(column + 1).c_str());
                }
                set_attr(c, "min", std::to_string(column).c_str());
                set_attr(c, "max", std::to_string(column).c_str());
                covering = c;
            }
        }
        c = next;
    }
    if (!covering) {
        pugi::xml_node before;
        for (pugi::xml_node c = cols.first_child(); c; c = c.next_sibling()) {
            if (c.type() == pugi::node_element && has_name(c, "col") && to_size(attr(c, "min")) > column) {
                before = c;
                break;
            }
        }
        covering =
            before ? cols.insert_child_before(s.name("col").c_str(), before) : cols.append_child(s.name("col").c_str());
        covering.append_attribute("min").set_value(std::to_string(column).c_str());
        covering.append_attribute("max").set_value(std::to_string(column).c_str());
    }
    set_attr(covering, "width", number_xml(width).c_str());
    set_attr(covering, "customWidth", "1");
}

std::optional<double> Sheet::column_width(std::size_t column) const
{
    const pugi::xml_node cols = child(impl_->root, "cols");
    for (pugi::xml_node c = cols.first_child(); c; c = c.next_sibling()) {
        if (c.type() == pugi::node_element && has_name(c, "col") && to_size(attr(c, "min")) <= column &&
            column <= to_size(attr(c, "max"))) {
            const pugi::xml_attribute w = c.attribute("width");
            if (w) {
                return w.as_double();
            }
        }
    }
    return std::nullopt;
}

void Sheet::delete_rows(std::vector<std::size_t> rows)
{
    Impl& s = *impl_;
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    rows.erase(std::remove(rows.begin(), rows.end(), std::size_t{0}), rows.end());
    if (rows.empty()) {
        return;
    }
    s.touch_from(s.row_position(rows.front()));
    s.extent_known = false;
    // Remove from the bottom up, then give every row below a removed one its
    // new number in one pass.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        if (pugi::xml_node r = s.find_row(*it)) {
            s.data.remove_child(r);
        }
    }
    std::vector<std::pair<std::size_t, pugi::xml_node>> kept;
    kept.reserve(s.rows.size());
    for (const auto& [number, r] : s.rows) {
        const auto below = std::lower_bound(rows.begin(), rows.end(), number);
        if (below != rows.end() && *below == number) {
            continue;
        }
        const std::size_t shift = static_cast<std::size_t>(below - rows.begin());
        if (shift > 0) {
            const std::size_t fresh = number - shift;
            set_attr(r, "r", std::to_string(fresh).c_str());
            for (pugi::xml_node c = r.first_child(); c; c = c.next_sibling()) {
                if (is_cell(c)) {
                    set_attr(c, "r", cell_ref(cell_column(c), fresh).c_str());
                }
            }
            kept.emplace_back(fresh, r);
        } else {
            kept.emplace_back(number, r);
        }
    }
    s.rows = std::move(kept);
    s.blocks.resize((s.rows.size() + Impl::ROWS_PER_BLOCK - 1) / Impl::ROWS_PER_BLOCK);
    s.part.dirty = true;
    // The calculation chain names formula cells by address; Excel rebuilds it.
    s.book->drop_calc_chain();
}

void Sheet::delete_row_range(std::size_t first, std::size_t last)
{
    if (first == 0 || first > last) {
        return;
    }
    last = std::min(last, std::max(first, last_used_row()));
    std::vector<std::size_t> rows;
    for (std::size_t r = first; r <= last; ++r) {
        rows.push_back(r);
    }
    delete_rows(std::move(rows));
}

namespace {

void restyle(Sheet::Impl& s, std::size_t row, std::size_t column, StyleKind kind)
{
    pugi::xml_node c = s.ensure_cell(row, column);
    const pugi::xml_attribute a = c.attribute("s");
    const long base = a ? to_long(a.value(), 0) : 0;
    const long style = s.book->derive_style(base, kind);
    if (style == 0) {
        c.remove_attribute("s");
    } else {
        set_attr(c, "s", std::to_string(style).c_str());
    }
    s.part.dirty = true;
}

}  // namespace

// ---- styles and package bookkeeping ----

namespace {

std::vector<pugi::xml_node> element_children(const pugi::xml_node& parent, std::string_view local)
{
    std::vector<pugi::xml_node> out;
    for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling()) {
        if (c.type() == pugi::node_element && has_name(c, local)) {
            out.push_back(c);
        }
    }
    return out;
}

// Appends a copy of `base` changed by `change`, unless an equal entry is
// already there; returns the entry's index.
template <typename Change>
std::size_t find_or_add(pugi::xml_node list, std::string_view item, const pugi::xml_node& base, Change change,
                        bool& added)
{
    const std::vector<pugi::xml_node> items = element_children(list, item);
    pugi::xml_node candidate = list.append_copy(base);
    change(candidate);
    const std::string wanted = node_xml(candidate);
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (node_xml(items[i]) == wanted) {
            list.remove_child(candidate);
            added = false;
            return i;
        }
    }
    set_attr(list, "count", std::to_string(items.size() + 1).c_str());
    added = true;
    return items.size();
}

std::string unique_rel_id(const pugi::xml_node& rels)
{
    std::set<std::string> ids;
    for (pugi::xml_node r = rels.first_child(); r; r = r.next_sibling()) {
        ids.insert(attr(r, "Id"));
    }
    for (std::size_t n = 1;; ++n) {
        std::string id = "rId" + std::to_string(n);
        if (ids.count(id) == 0) {
            return id;
        }
    }
}

}  // namespace

void Workbook::Impl::ensure_styles()
{
    if (styles.loaded) {
        return;
    }
    // A workbook without styles: add the smallest valid one, since readers
    // crash on style indexes that point nowhere.
    styles.name = "xl/styles.xml";
    styles.doc = parse_string(NEW_STYLES);
    styles.loaded = true;
    styles.dirty = true;
    book.styles_part = styles.name;
    if (pkg && pkg->find(styles.name)) {
        removed.insert(utils::ascii_lower(styles.name));
    }
    new_part_order.push_back(styles.name);

    pugi::xml_node types = content_types.doc.document_element();
    pugi::xml_node o = types.append_child((prefix_of(types) + "Override").c_str());
    o.append_attribute("PartName").set_value(("/" + styles.name).c_str());
    o.append_attribute("ContentType").set_value(CT_STYLES);
    content_types.dirty = true;

    if (!workbook_rels.loaded) {
        workbook_rels.name = detail::rels_name_for(book.workbook_part);
        workbook_rels.doc.append_child("Relationships").append_attribute("xmlns").set_value(NS_PKG_REL);
        workbook_rels.loaded = true;
        new_part_order.push_back(workbook_rels.name);
    }
    pugi::xml_node rels = workbook_rels.doc.document_element();
    pugi::xml_node r = rels.append_child((prefix_of(rels) + "Relationship").c_str());
    r.append_attribute("Id").set_value(unique_rel_id(rels).c_str());
    r.append_attribute("Type").set_value((std::string(REL_TYPE_BASE) + "styles").c_str());
    // Relative to the workbook's folder.
    const std::string dir = detail::dir_of(book.workbook_part);
    r.append_attribute("Target").set_value((dir == "xl" ? std::string("styles.xml") : "/" + styles.name).c_str());
    workbook_rels.dirty = true;
    date_styles = detail::date_styles(styles.doc);
}

void Workbook::Impl::rebuild_relationships()
{
    workbook_rels.name = detail::rels_name_for(book.workbook_part);
    workbook_rels.doc.reset();
    pugi::xml_node rels = workbook_rels.doc.append_child("Relationships");
    rels.append_attribute("xmlns").set_value(NS_PKG_REL);
    const std::string dir = detail::dir_of(book.workbook_part);
    const auto add = [&](const std::string& id, std::string_view type, const std::string& part) {
        pugi::xml_node r = rels.append_child("Relationship");
        r.append_attribute("Id").set_value(id.c_str());
        r.append_attribute("Type").set_value((std::string(REL_TYPE_BASE) + std::string(type)).c_str());
        const bool inside = !dir.empty() && part.starts_with(dir + "/");
        r.append_attribute("Target").set_value((inside ? part.substr(dir.size() + 1) : "/" + part).c_str());
    };
    for (const detail::SheetRef& sheet : book.sheets) {
        if (sheet.by_convention && !sheet.rel_id.empty()) {
            add(sheet.rel_id, "worksheet", sheet.part);
        }
    }
    if (!book.styles_part.empty()) {
        add(unique_rel_id(rels), "styles", book.styles_part);
    }
    if (!book.shared_strings_part.empty()) {
        add(unique_rel_id(rels), "sharedStrings", book.shared_strings_part);
    }
    workbook_rels.loaded = true;
    workbook_rels.dirty = true;
    new_part_order.push_back(workbook_rels.name);

    // The package's content types name the .rels extension already when its
    // root relationships exist; a package without them needs it too.
    pugi::xml_node types = content_types.doc.document_element();
    for (pugi::xml_node d = types.first_child(); d; d = d.next_sibling()) {
        if (has_name(d, "Default") && utils::ascii_lower(attr(d, "Extension")) == "rels") {
            return;
        }
    }
    pugi::xml_node d = types.prepend_child((prefix_of(types) + "Default").c_str());
    d.append_attribute("Extension").set_value("rels");
    d.append_attribute("ContentType").set_value("application/vnd.openxmlformats-package.relationships+xml");
    content_types.dirty = true;
}

long Workbook::Impl::derive_style(long base, StyleKind kind)
{
    const auto key = std::make_pair(base, kind);
    if (auto it = style_cache.find(key); it != style_cache.end()) {
        return it->second;
    }
    ensure_styles();
    pugi::xml_node root = styles.doc.document_element();
    const std::string prefix = prefix_of(root);
    pugi::xml_node xfs = ensure_child(root, STYLESHEET_ORDER, "cellXfs");
    std::vector<pugi::xml_node> xf_nodes = element_children(xfs, "xf");
    if (xf_nodes.empty()) {
        pugi::xml_node xf = xfs.append_child((prefix + "xf").c_str());
        for (const char* a : {"numFmtId", "fontId", "fillId", "borderId", "xfId"}) {
            xf.append_attribute(a).set_value("0");
        }
        set_attr(xfs, "count", "1");
        xf_nodes.push_back(xf);
    }
    const pugi::xml_node base_xf = base >= 0 && static_cast<std::size_t>(base) < xf_nodes.size()
                                       ? xf_nodes[static_cast<std::size_t>(base)]
                                       : xf_nodes[0];
    long font_id = -1;
    if (kind == StyleKind::header) {
        pugi::xml_node fonts = ensure_child(root, STYLESHEET_ORDER, "fonts");
        std::vector<pugi::xml_node> font_nodes = element_children(fonts, "font");
        if (font_nodes.empty()) {
            pugi::xml_node f = fonts.append_child((prefix + "font").c_str());
            f.append_child((prefix + "sz").c_str()).append_attribute("val").set_value("11");
            f.append_child((prefix + "name").c_str()).append_attribute("val").set_value("Calibri");
            font_nodes.push_back(f);
        }
        const long base_font = to_long(attr(base_xf, "fontId"), 0);
        const pugi::xml_node font = base_font >= 0 && static_cast<std::size_t>(base_font) < font_nodes.size()
                                        ? font_nodes[static_cast<std::size_t>(base_font)]
                                        : font_nodes[0];
        bool added = false;
        font_id = static_cast<long>(find_or_add(
            fonts, "font", font,
            [&](pugi::xml_node f) {
                pugi::xml_node b = child(f, "b");
                if (b) {
                    b.remove_attribute("val");
                } else {
                    f.prepend_child((prefix + "b").c_str());
                }
            },
            added));
        styles.dirty = styles.dirty || added;
    }
    bool added = false;
    const std::size_t index = find_or_add(
        xfs, "xf", base_xf,
        [&](pugi::xml_node xf) {
            switch (kind) {
            case StyleKind::text:
                set_attr(xf, "numFmtId", "49");
                set_attr(xf, "applyNumberFormat", "1");
                break;
            case StyleKind::date_time:
                set_attr(xf, "numFmtId", "22");
                set_attr(xf, "applyNumberFormat", "1");
                break;
            case StyleKind::header: {
                set_attr(xf, "fontId", std::to_string(font_id).c_str());
                set_attr(xf, "applyFont", "1");
                if (pugi::xml_node old = child(xf, "alignment")) {
                    xf.remove_child(old);
                }
                pugi::xml_node al = xf.prepend_child((prefix + "alignment").c_str());
                al.append_attribute("horizontal").set_value("center");
                al.append_attribute("vertical").set_value("center");
                set_attr(xf, "applyAlignment", "1");
                break;
            }
            }
        },
        added);
    if (added) {
        styles.dirty = true;
        date_styles = detail::date_styles(styles.doc);
    }
    style_cache[key] = static_cast<long>(index);
    return static_cast<long>(index);
}

void Workbook::Impl::drop_calc_chain()
{
    if (calc_chain_part.empty() || removed.count(utils::ascii_lower(calc_chain_part)) != 0) {
        return;
    }
    removed.insert(utils::ascii_lower(calc_chain_part));
    pugi::xml_node rels = workbook_rels.doc.document_element();
    for (pugi::xml_node r = rels.first_child(); r;) {
        pugi::xml_node next = r.next_sibling();
        if (std::string_view(attr(r, "Type")).ends_with("/calcChain")) {
            rels.remove_child(r);
            workbook_rels.dirty = true;
        }
        r = next;
    }
    pugi::xml_node types = content_types.doc.document_element();
    for (pugi::xml_node o = types.first_child(); o;) {
        pugi::xml_node next = o.next_sibling();
        if (has_name(o, "Override") && utils::ascii_lower(detail::resolve_target("", attr(o, "PartName"))) ==
                                           utils::ascii_lower(calc_chain_part)) {
            types.remove_child(o);
            content_types.dirty = true;
        }
        o = next;
    }
}

std::vector<detail::OutPart> Workbook::Impl::parts_to_write()
{
    std::map<std::string, TreePart*> trees;
    for (TreePart* t : {&content_types, &workbook_rels, &styles}) {
        if (t->loaded) {
            trees[utils::ascii_lower(t->name)] = t;
        }
    }
    std::map<std::string, Sheet::Impl*> sheet_parts;
    for (auto& sheet : sheets) {
        if (sheet) {
            sheet_parts[utils::ascii_lower(sheet->impl_->part.name)] = sheet->impl_.get();
        }
    }
    std::vector<detail::OutPart> out;
    std::set<std::string> done;
    auto emit = [&](const std::string& name, std::optional<std::size_t> source) {
        const std::string key = utils::ascii_lower(name);
        if (done.count(key) != 0) {
            return;
        }
        done.insert(key);
        if (auto it = sheet_parts.find(key); it != sheet_parts.end() && (it->second->part.dirty || !source)) {
            out.push_back({name, std::nullopt, {}, &it->second->deflate_all()});
            return;
        }
        if (auto it = trees.find(key); it != trees.end() && (it->second->dirty || !source)) {
            detail::serialise_into(it->second->doc, it->second->bytes);
            out.push_back({name, std::nullopt, it->second->bytes});
            return;
        }
        if (removed.count(key) != 0) {
            return;
        }
        if (source) {
            out.push_back({name, source, {}});
            return;
        }
        for (const auto& [fixed_name, content] : fixed_parts) {
            if (utils::ascii_lower(fixed_name) == key) {
                out.push_back({name, std::nullopt, content});
                return;
            }
        }
    };
    if (pkg) {
        for (std::size_t i = 0; i < pkg->names().size(); ++i) {
            emit(pkg->names()[i], i);
        }
    }
    for (const std::string& name : new_part_order) {
        emit(name, std::nullopt);
    }
    return out;
}

// ---- Workbook ----

Workbook::Workbook(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Workbook::Workbook(Workbook&&) noexcept = default;
Workbook& Workbook::operator=(Workbook&&) noexcept = default;
Workbook::~Workbook() = default;

Workbook Workbook::load(const fs::path& path, const Limits& limits)
{
    auto impl = std::make_unique<Impl>();
    impl->path = path;
    impl->pkg = std::make_unique<detail::PackageReader>(path, limits);
    detail::PackageReader& pkg = *impl->pkg;
    impl->book = detail::read_book_info(pkg);

    const auto ct = pkg.find("[Content_Types].xml");
    if (!ct) {
        pkg.fail(ErrorKind::not_xlsx, "no [Content_Types].xml");
    }
    impl->content_types.name = pkg.names()[*ct];
    impl->content_types.doc = detail::parse_tree(pkg, *ct);
    impl->content_types.loaded = true;

    if (!impl->book.has_relationships) {
        // Saved with the relationships it lacks, so that Excel opens the
        // result without offering a repair.
        impl->rebuild_relationships();
    } else if (const auto rels = pkg.find(detail::rels_name_for(impl->book.workbook_part))) {
        impl->workbook_rels.name = pkg.names()[*rels];
        impl->workbook_rels.doc = detail::parse_tree(pkg, *rels);
        impl->workbook_rels.loaded = true;
        const std::string dir = detail::dir_of(impl->book.workbook_part);
        for (pugi::xml_node r = impl->workbook_rels.doc.document_element().first_child(); r; r = r.next_sibling()) {
            if (std::string_view(attr(r, "Type")).ends_with("/calcChain")) {
                impl->calc_chain_part = detail::resolve_target(dir, attr(r, "Target"));
            }
        }
    }
    if (!impl->book.styles_part.empty()) {
        impl->styles.name = impl->book.styles_part;
        impl->styles.doc = detail::parse_tree(pkg, *pkg.find(impl->book.styles_part));
        impl->styles.loaded = true;
        impl->date_styles = detail::date_styles(impl->styles.doc);
    }
    impl->shared_strings = detail::read_shared_strings(pkg, impl->book);
    impl->sheets.resize(impl->book.sheets.size());
    return Workbook(std::move(impl));
}

Workbook Workbook::create(std::string_view sheet_title_text)
{
    auto impl = std::make_unique<Impl>();
    const std::string title = sheet_title(sheet_title_text);
    impl->book.workbook_part = "xl/workbook.xml";
    impl->book.styles_part = "xl/styles.xml";
    impl->book.sheets.push_back({.title = title, .rel_id = "rId1", .part = "xl/worksheets/sheet1.xml"});

    pugi::xml_document wb;
    pugi::xml_node root = wb.append_child("workbook");
    root.append_attribute("xmlns").set_value(NS_MAIN);
    root.append_attribute("xmlns:r").set_value(NS_REL);
    root.append_child("bookViews").append_child("workbookView").append_attribute("activeTab").set_value("0");
    pugi::xml_node sheet = root.append_child("sheets").append_child("sheet");
    sheet.append_attribute("name").set_value(title.c_str());
    sheet.append_attribute("sheetId").set_value("1");
    sheet.append_attribute("r:id").set_value("rId1");
    impl->fixed_parts.emplace_back("_rels/.rels",
                                   std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                                               "<Relationships xmlns=\"") +
                                       NS_PKG_REL + "\"><Relationship Id=\"rId1\" Type=\"" + REL_TYPE_BASE +
                                       "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>");
    impl->fixed_parts.emplace_back("xl/workbook.xml", detail::serialise(wb));

    impl->content_types.name = "[Content_Types].xml";
    impl->content_types.doc = parse_string(
        std::string("<Types xmlns=\"") + NS_CT +
        "\"><Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Override PartName=\"/xl/workbook.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
        "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
        "<Override PartName=\"/xl/styles.xml\" ContentType=\"" +
        CT_STYLES + "\"/></Types>");
    impl->workbook_rels.name = "xl/_rels/workbook.xml.rels";
    impl->workbook_rels.doc = parse_string(std::string("<Relationships xmlns=\"") + NS_PKG_REL +
                                           "\"><Relationship Id=\"rId1\" Type=\"" + REL_TYPE_BASE +
                                           "worksheet\" Target=\"worksheets/sheet1.xml\"/><Relationship "
                                           "Id=\"rId2\" Type=\"" +
                                           REL_TYPE_BASE + "styles\" Target=\"styles.xml\"/></Relationships>");
    impl->styles.name = "xl/styles.xml";
    impl->styles.doc = parse_string(NEW_STYLES);
    impl->date_styles = detail::date_styles(impl->styles.doc);
    for (TreePart* t : {&impl->content_types, &impl->workbook_rels, &impl->styles}) {
        t->loaded = true;
        t->dirty = true;
    }

    auto s = std::make_unique<Sheet::Impl>();
    s->book = impl.get();
    s->title = title;
    s->part.name = "xl/worksheets/sheet1.xml";
    s->part.doc = parse_string(std::string("<worksheet xmlns=\"") + NS_MAIN + "\" xmlns:r=\"" + NS_REL +
                               "\"><sheetData/></worksheet>");
    s->part.loaded = true;
    s->part.dirty = true;
    s->root = s->part.doc.document_element();
    s->data = child(s->root, "sheetData");
    impl->sheets.push_back(std::unique_ptr<Sheet>(new Sheet(std::move(s))));
    impl->new_part_order = {"[Content_Types].xml",        "_rels/.rels",   "xl/workbook.xml",
                            "xl/_rels/workbook.xml.rels", "xl/styles.xml", "xl/worksheets/sheet1.xml"};
    return Workbook(std::move(impl));
}

std::vector<std::string> Workbook::sheet_titles() const
{
    std::vector<std::string> out;
    for (const auto& s : impl_->book.sheets) {
        out.push_back(s.title);
    }
    return out;
}

std::size_t Workbook::active_index() const { return impl_->book.active; }

Sheet& Workbook::active_sheet() { return sheet(impl_->book.active); }

bool Workbook::date1904() const { return impl_->book.date1904; }

Sheet& Workbook::sheet(std::size_t index)
{
    Impl& wb = *impl_;
    if (index >= wb.sheets.size()) {
        wb.fail(ErrorKind::not_worksheet, "sheet index " + std::to_string(index));
    }
    if (wb.sheets[index]) {
        return *wb.sheets[index];
    }
    const detail::SheetRef& ref = wb.book.sheets[index];
    if (!ref.readable() || !wb.pkg) {
        if (wb.pkg && ref.worksheet) {
            detail::fail_unreadable_sheet(*wb.pkg, wb.book, ref);
        }
        wb.fail(ErrorKind::not_worksheet, "sheet " + ref.title);
    }
    auto s = std::make_unique<Sheet::Impl>();
    s->book = &wb;
    s->title = ref.title;
    s->part.name = wb.pkg->names()[*wb.pkg->find(ref.part)];
    s->part.doc = wb.tree(ref.part);
    s->part.loaded = true;
    s->root = s->part.doc.document_element();
    if (!has_name(s->root, "worksheet")) {
        wb.fail(ErrorKind::damaged, ref.part + ": not a worksheet");
    }
    s->prefix = prefix_of(s->root);
    s->data = ensure_child(s->root, WORKSHEET_ORDER, "sheetData");
    s->index_rows();
    wb.sheets[index] = std::unique_ptr<Sheet>(new Sheet(std::move(s)));
    return *wb.sheets[index];
}

void Workbook::save(const fs::path& path)
{
    const std::vector<detail::OutPart> parts = impl_->parts_to_write();
    detail::write_package(path, impl_->pkg.get(), parts, impl_->zip_bytes);
}

}  // namespace nivora::xlsx
