#include "data/xlsx/ooxml.h"
#include "data/xlsx/package.h"
#include "data/xlsx/workbook.h"

#include <charconv>

namespace nivora::xlsx {

namespace {

const Cell EMPTY_CELL{};

std::size_t to_size(std::string_view s)
{
    std::size_t v = 0;
    auto res = std::from_chars(s.data(), s.data() + s.size(), v);
    return res.ec == std::errc() && res.ptr == s.data() + s.size() ? v : 0;
}

// Puts cells into SheetValues row by row and keeps the bounds on rows and cells.
struct Collector {
    detail::PackageReader& pkg;
    const ReadOptions& options;
    const detail::DecodeContext& ctx;
    SheetValues& out;
    std::size_t cells = 0;
    std::size_t row = 0;
    std::size_t column = 0;
    std::size_t last_width = 0;

    // False when the row is past max_rows: the read ends there.
    bool begin_row(const char* r)
    {
        const std::size_t next = r != nullptr ? to_size(r) : row + 1;
        if (next == 0 || next > MAX_ROWS) {
            pkg.fail(ErrorKind::damaged, "row number " + std::string(r != nullptr ? r : ""));
        }
        if (next > options.max_rows) {
            out.complete = false;
            return false;
        }
        row = next;
        column = 0;
        return true;
    }

    void begin_cell(const char* r)
    {
        std::size_t col = column + 1;
        std::size_t ignored_row = 0;
        if (r != nullptr && !parse_cell_ref(r, col, ignored_row)) {
            pkg.fail(ErrorKind::damaged, std::string("cell reference ") + r);
        }
        if (col > MAX_COLUMNS) {
            pkg.fail(ErrorKind::damaged, "column past XFD");
        }
        column = col;
    }

    void store(std::string_view type, long style, std::string_view v, const std::string* inline_text)
    {
        if (row == 0) {
            row = 1;  // a <c> outside any <row>: take the first row
        }
        out.last_used_row = std::max(out.last_used_row, row);
        if (out.rows.size() < row) {
            cells += row - out.rows.size();
            out.rows.resize(row);
        }
        if (column > options.max_columns) {
            return;
        }
        Cell value = detail::decode_cell(type, style, v, inline_text, ctx);
        auto& cells_of_row = out.rows[row - 1];
        if (cells_of_row.size() < column) {
            // A formatted empty cell far right needs no padding up to it.
            if (is_empty(value)) {
                return;
            }
            cells += column - cells_of_row.size();
            if (cells > options.limits.max_cells) {
                pkg.fail(ErrorKind::too_large, "more than " + std::to_string(options.limits.max_cells) + " cells");
            }
            if (cells_of_row.empty()) {
                cells_of_row.reserve(std::max(column, last_width));
            }
            cells_of_row.resize(column);
            last_width = std::max(last_width, column);
        }
        cells_of_row[column - 1] = std::move(value);
    }
};

long style_index(const char* s) { return s != nullptr ? static_cast<long>(to_size(s)) : -1; }

// Collects the values of <sheetData> as they stream past.
struct SheetHandler : detail::StreamHandler {
    Collector& sink;
    bool in_data = false;
    std::string type;
    long style = -1;
    bool in_v = false;
    bool in_is = false;
    bool in_t = false;
    bool has_inline = false;
    int phonetic = 0;
    std::string v;
    std::string inline_text;

    explicit SheetHandler(Collector& c) : sink(c) {}

    void start(std::string_view name, const char** attrs) override
    {
        if (!in_data) {
            in_data = name == "sheetData";
            return;
        }
        if (name == "row") {
            stop = !sink.begin_row(detail::stream_attr(attrs, "r"));
        } else if (name == "c") {
            // One pass over the attributes: this runs for every cell.
            const char* r = nullptr;
            const char* t = nullptr;
            const char* s = nullptr;
            for (const char** a = attrs; *a != nullptr; a += 2) {
                const std::string_view n = detail::local_name(a[0]);
                if (n.size() == 1) {
                    if (n[0] == 'r') {
                        r = a[1];
                    } else if (n[0] == 't') {
                        t = a[1];
                    } else if (n[0] == 's') {
                        s = a[1];
                    }
                }
            }
            sink.begin_cell(r);
            type = t != nullptr ? t : "";
            style = style_index(s);
            v.clear();
            inline_text.clear();
            has_inline = false;
        } else if (name == "v") {
            in_v = true;
        } else if (name == "is") {
            in_is = true;
            has_inline = true;
        } else if (name == "rPh") {
            ++phonetic;
        } else if (name == "t" && in_is && phonetic == 0) {
            in_t = true;
        }
    }

    void end(std::string_view name) override
    {
        if (!in_data) {
            return;
        }
        if (name == "v") {
            in_v = false;
        } else if (name == "t") {
            in_t = false;
        } else if (name == "is") {
            in_is = false;
        } else if (name == "rPh") {
            --phonetic;
        } else if (name == "c") {
            sink.store(type, style, v, has_inline ? &inline_text : nullptr);
        } else if (name == "sheetData") {
            // Nothing after the data is needed.
            stop = true;
        }
    }

    void text(const char* s, int len) override
    {
        if (in_v) {
            v.append(s, static_cast<std::size_t>(len));
        } else if (in_t) {
            inline_text.append(s, static_cast<std::size_t>(len));
        }
    }
};

}  // namespace

const Cell& SheetValues::at(std::size_t row, std::size_t column) const
{
    if (row == 0 || column == 0 || row > rows.size() || column > rows[row - 1].size()) {
        return EMPTY_CELL;
    }
    return rows[row - 1][column - 1];
}

SheetValues read_values(const fs::path& path, const ReadOptions& options)
{
    detail::PackageReader pkg(path, options.limits);
    const detail::BookInfo book = detail::read_book_info(pkg);
    const detail::SheetRef& sheet = book.sheets[book.active];
    SheetValues out;
    out.title = sheet.title;
    if (!sheet.readable()) {
        // Reading nothing would pass for an empty table.
        detail::fail_unreadable_sheet(pkg, book, sheet);
    }
    const std::vector<char> date_styles = detail::read_date_styles(pkg, book);
    const std::vector<std::string> strings = detail::read_shared_strings(pkg, book);
    const detail::DecodeContext ctx{&strings, &date_styles, book.date1904};
    Collector sink{pkg, options, ctx, out};
    // Streamed, not parsed into a tree: it touches a fraction of the memory,
    // which on a fresh process costs more than the parsing itself.
    SheetHandler handler(sink);
    detail::parse_stream(pkg, *pkg.find(sheet.part), handler);
    return out;
}

}  // namespace nivora::xlsx
