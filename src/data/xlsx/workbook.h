#pragma once

#include "data/xlsx/cell.h"
#include "data/xlsx/error.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A small xlsx reader, editor and writer. It knows workbooks, sheets, rows and
// cells; nothing of what the tables mean.
namespace nivora::xlsx {

namespace fs = std::filesystem;

// Bounds for files from outside. A file that breaks one fails with
// ErrorKind::too_large; nothing is allocated past them.
struct Limits {
    std::uint64_t max_file_bytes = 256ull << 20;
    std::size_t max_entries = 4096;
    // Bytes actually inflated from one part we read, and from all of them.
    std::uint64_t max_part_bytes = 192ull << 20;
    std::uint64_t max_total_bytes = 512ull << 20;
    // Parts that are parsed into a tree (workbook, styles, the sheet being
    // edited) cost about ten times their size in memory.
    std::uint64_t max_tree_part_bytes = 48ull << 20;
    std::size_t max_shared_strings = 2'000'000;
    // Cells a values-only read keeps, padding of short rows included.
    std::size_t max_cells = 8'000'000;
};

struct ReadOptions {
    // Rows of the sheet to read from the top; the rest is not parsed.
    std::size_t max_rows = MAX_ROWS;
    // Cells right of this column are skipped. By default none are, as when
    // a workbook is loaded for editing.
    std::size_t max_columns = MAX_COLUMNS;
    Limits limits;
};

// The values of one sheet, row by row.
struct SheetValues {
    std::string title;
    // rows[0] is sheet row 1. A row ends at its last cell; a missing row is empty.
    std::vector<std::vector<Cell>> rows;
    // The last row that has any cell (even an empty, formatted one), among
    // the rows read; 0 for an empty sheet.
    std::size_t last_used_row = 0;
    // False when the read stopped at max_rows with more rows below.
    bool complete = true;

    // 1-based; outside the data it is empty.
    const Cell& at(std::size_t row, std::size_t column) const;
};

// Values-only read of the active sheet (when a chart sheet is active, of the
// first worksheet, as for editing; with no worksheet at all, XlsxError
// not_worksheet): formula cells give their cached values; nothing but the
// parts needed is inflated, and the sheet is parsed as a stream, so memory
// stays small whatever the sheet's size.
SheetValues read_values(const fs::path& path, const ReadOptions& options = {});

class Workbook;

// One worksheet of a loaded workbook. Rows and columns are 1-based.
class Sheet {
public:
    ~Sheet();
    Sheet(const Sheet&) = delete;
    Sheet& operator=(const Sheet&) = delete;

    const std::string& title() const;

    // The last row holding any cell (an empty but formatted cell counts);
    // 0 when the sheet has none. The <dimension> element is not trusted.
    std::size_t last_used_row() const;

    Cell cell(std::size_t row, std::size_t column) const;
    // The row's cells from column 1 to its last cell, or to `columns` when
    // that is given (padded with empty cells).
    std::vector<Cell> row_values(std::size_t row, std::size_t columns = 0) const;

    // Writes the values into the row after the last used row and returns its
    // number. Text is written as inline strings; empty values and empty texts
    // write no cell.
    std::size_t append_row(const std::vector<Cell>& values);

    // Cell formats, added to the styles when the workbook lacks them. A cell
    // that does not exist yet is created empty.
    void set_text_format(std::size_t row, std::size_t column);  // "@"
    void set_bold_centred(std::size_t row, std::size_t column);

    // Freezes the rows above and the columns left of a cell: (1, 0) is A2.
    void freeze_panes(std::size_t rows, std::size_t columns = 0);

    // Width in the workbook's character units.
    void set_column_width(std::size_t column, double width);
    std::optional<double> column_width(std::size_t column) const;

    // Deletes the rows (any order, duplicates ignored) bottom-up and renumbers
    // the rows below them. Merged ranges, formulas and hyperlinks that point
    // at moved cells are not rewritten; the calculation chain is dropped.
    void delete_rows(std::vector<std::size_t> rows);
    // Deletes rows first..last (inclusive); nothing when first > last.
    void delete_row_range(std::size_t first, std::size_t last);

    struct Impl;  // opaque

private:
    friend class Workbook;
    explicit Sheet(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// A whole workbook held in memory for editing. Parts that are not changed are
// written back byte for byte, compressed as they were, so other sheets,
// styles, widths and formulas survive.
class Workbook {
public:
    static Workbook load(const fs::path& path, const Limits& limits = {});
    // A new workbook with one empty sheet.
    static Workbook create(std::string_view sheet_title);

    Workbook(Workbook&&) noexcept;
    Workbook& operator=(Workbook&&) noexcept;
    ~Workbook();

    std::vector<std::string> sheet_titles() const;
    // The sheet shown on opening, or the first worksheet when that is a chart.
    std::size_t active_index() const;
    Sheet& active_sheet();
    // Parses the sheet on first use. Raises XlsxError (not_worksheet) for a
    // chart sheet.
    Sheet& sheet(std::size_t index);
    bool date1904() const;

    // Writes the whole package to exactly this path (the caller renames it
    // into place). A file that cannot be written raises filesystem_error;
    // the workbook stays usable, so the save can be repeated.
    void save(const fs::path& path);

    struct Impl;  // opaque

private:
    explicit Workbook(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace nivora::xlsx
