#include "data/xlsx/ooxml.h"
#include "data/xlsx/package.h"
#include "data/xlsx/workbook.h"

#include <charconv>

namespace nivora::xlsx {

namespace {

const Cell EMPTY_CELL{};

std::size_t to_size(const char* s)
{
    std::size_t v = 0;
    const std::string_view sv(s);
    auto res = std::from_chars(sv.data(), sv.data() + sv.size(), v);
    return res.ec == std::errc() && res.ptr == sv.data() + sv.size() ? v : 0;
}

// Collects the values of <sheetData> as they stream past.
struct SheetHandler : detail::StreamHandler {
    detail::PackageReader& pkg;
    const ReadOptions& options;
    const detail::DecodeContext& ctx;
    SheetValues& out;
    std::size_t cells = 0;

    bool in_data = false;
    std::size_t row = 0;
    std::size_t column = 0;
    std::string type;
    long style = -1;
    bool in_v = false;
    bool in_is = false;
    bool in_t = false;
    bool has_inline = false;
    int phonetic = 0;
    std::string v;
    std::string inline_text;

    SheetHandler(detail::PackageReader& p, const ReadOptions& o, const detail::DecodeContext& c, SheetValues& s)
        : pkg(p), options(o), ctx(c), out(s)
    {
    }

    void start(std::string_view name, const char** attrs) override
    {
        if (!in_data) {
            in_data = name == "sheetData";
            return;
        }
        if (name == "row") {
            const char* r = detail::stream_attr(attrs, "r");
            const std::size_t next = r != nullptr ? to_size(r) : row + 1;
            if (next == 0 || next > MAX_ROWS) {
                pkg.fail(ErrorKind::damaged, "row number " + std::string(r != nullptr ? r : ""));
            }
            if (next > options.max_rows) {
                out.complete = false;
                stop = true;
                return;
            }
            row = next;
            column = 0;
        } else if (name == "c") {
            const char* r = detail::stream_attr(attrs, "r");
            std::size_t col = column + 1;
            std::size_t ignored_row = 0;
            if (r != nullptr && !parse_cell_ref(r, col, ignored_row)) {
                pkg.fail(ErrorKind::damaged, std::string("cell reference ") + r);
            }
            if (col > MAX_COLUMNS) {
                pkg.fail(ErrorKind::damaged, "column past XFD");
            }
            column = col;
            const char* t = detail::stream_attr(attrs, "t");
            type = t != nullptr ? t : "";
            const char* s = detail::stream_attr(attrs, "s");
            style = s != nullptr ? static_cast<long>(to_size(s)) : -1;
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
            store();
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

    void store()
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
        auto& cells_of_row = out.rows[row - 1];
        if (cells_of_row.size() < column) {
            cells += column - cells_of_row.size();
            if (cells > options.limits.max_cells) {
                pkg.fail(ErrorKind::too_large, "more than " + std::to_string(options.limits.max_cells) + " cells");
            }
            cells_of_row.resize(column);
        }
        cells_of_row[column - 1] = detail::decode_cell(type, style, v, has_inline ? &inline_text : nullptr, ctx);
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
    if (!sheet.worksheet || sheet.part.empty()) {
        // A chart sheet, or a sheet whose part is missing, holds no cells.
        return out;
    }
    const std::vector<char> date_styles = detail::read_date_styles(pkg, book);
    const std::vector<std::string> strings = detail::read_shared_strings(pkg, book);
    const detail::DecodeContext ctx{&strings, &date_styles, book.date1904};
    SheetHandler handler(pkg, options, ctx, out);
    detail::parse_stream(pkg, *pkg.find(sheet.part), handler);
    return out;
}

}  // namespace nivora::xlsx
