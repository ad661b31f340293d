#include "data/excel_io.h"

#include "data/config.h"
#include "platform/desktop.h"
#include "utils/atomic_file.h"
#include "utils/paths.h"
#include "validate/rules.h"

#include <algorithm>

namespace nivora::data {

fs::path input_table_path(const Settings& settings)
{
    return utils::resolve_path(settings.input_file.empty() ? DEFAULTS.input_file : settings.input_file);
}

fs::path in_data_folder(std::string_view name) { return utils::data_dir() / utils::to_path(name); }

TablePaths table_paths(const Settings& settings)
{
    return {
        .input = input_table_path(settings),
        .temp = in_data_folder(TEMP_NAME),
        .output = in_data_folder(OUTPUT_NAME),
        .failed = in_data_folder(FAILED_NAME),
    };
}

bool open_elsewhere(platform::Desktop& desktop, const fs::path& path)
{
    try {
        return desktop.is_file_open_elsewhere(utils::path_text(path));
    } catch (...) {
        // In doubt a table counts as free; the trial save is the second test.
        return false;
    }
}

std::vector<std::string> tables_open_elsewhere(platform::Desktop& desktop, const TablePaths& tables)
{
    const std::pair<std::string_view, const fs::path&> named[] = {
        {INPUT_NAME, tables.input},
        {TEMP_NAME, tables.temp},
        {OUTPUT_NAME, tables.output},
        {FAILED_NAME, tables.failed},
    };
    std::vector<std::string> held;
    for (const auto& [name, path] : named) {
        std::error_code ec;
        if (!path.empty() && fs::exists(path, ec) && open_elsewhere(desktop, path)) {
            held.emplace_back(name);
        }
    }
    return held;
}

void write_header(xlsx::Sheet& sheet, std::span<const std::string_view> headers)
{
    std::vector<xlsx::Cell> cells;
    for (std::string_view h : headers) {
        cells.emplace_back(std::string(h));
    }
    const std::size_t row = sheet.append_row(cells);
    for (std::size_t c = 1; c <= headers.size(); ++c) {
        sheet.set_bold_centred(row, c);
    }
    sheet.freeze_panes(1, 0);
}

xlsx::Workbook new_table(std::string_view title, std::span<const std::string_view> headers,
                         std::span<const double> widths)
{
    xlsx::Workbook book = xlsx::Workbook::create(title);
    xlsx::Sheet& sheet = book.active_sheet();
    write_header(sheet, headers);
    for (std::size_t i = 0; i < widths.size(); ++i) {
        sheet.set_column_width(i + 1, widths[i]);
    }
    return book;
}

std::size_t append_text_row(xlsx::Sheet& sheet, std::span<const std::string> texts,
                            std::span<const std::size_t> text_columns)
{
    std::vector<xlsx::Cell> cells(texts.begin(), texts.end());
    const std::size_t row = sheet.append_row(cells);
    for (std::size_t c : text_columns) {
        sheet.set_text_format(row, c);
    }
    return row;
}

bool is_blank_sheet(const xlsx::Sheet& sheet)
{
    return sheet.last_used_row() <= 1 && cell_text(sheet.cell(1, 1)).empty();
}

namespace {

fs::path ensure_table(const fs::path& path, std::string_view title, std::span<const std::string_view> headers,
                      std::span<const double> widths, TableSaver& saver)
{
    std::error_code ec;
    if (fs::exists(path, ec)) {
        return path;
    }
    xlsx::Workbook book = new_table(title, headers, widths);
    saver.save(book, path);
    return path;
}

std::string row_text(const std::vector<xlsx::Cell>& cells, std::size_t column)
{
    return column <= cells.size() ? cell_text(cells[column - 1]) : std::string();
}

// A table the user filled without a header: when its first row holds a
// mobile number in a phone column, that row is a contact, not the header.
bool is_contact_row(std::string_view phone, std::string_view other_phones)
{
    return !validate::split_phones(phone).empty() || !validate::split_phones(other_phones).empty();
}

std::size_t first_data_row(const xlsx::SheetValues& values)
{
    if (values.rows.empty()) {
        return 2;
    }
    const auto& cells = values.rows.front();
    return is_contact_row(row_text(cells, 3), row_text(cells, 4)) ? 1 : 2;
}

std::size_t first_data_row(const xlsx::Sheet& sheet)
{
    return is_contact_row(cell_text(sheet.cell(1, 3)), cell_text(sheet.cell(1, 4))) ? 1 : 2;
}

}  // namespace

fs::path ensure_input_file(const fs::path& path, TableSaver& saver)
{
    return ensure_table(path, "输入数据", INPUT_HEADERS, INPUT_WIDTHS, saver);
}

fs::path ensure_temp_file(const fs::path& data_folder, TableSaver& saver)
{
    return ensure_table(data_folder / utils::to_path(TEMP_NAME), "临时添加数据", INPUT_HEADERS, INPUT_WIDTHS, saver);
}

std::pair<fs::path, fs::path> ensure_result_files(const fs::path& data_folder, TableSaver& saver)
{
    const fs::path output =
        ensure_table(data_folder / utils::to_path(OUTPUT_NAME), "输出结果", OUTPUT_HEADERS, OUTPUT_WIDTHS, saver);
    const fs::path failed =
        ensure_table(data_folder / utils::to_path(FAILED_NAME), "未成功添加", FAILED_HEADERS, INPUT_WIDTHS, saver);
    return {output, failed};
}

std::vector<model::Row> read_input_rows(const fs::path& path)
{
    std::error_code ec;
    if (!fs::exists(path, ec)) {
        return {};
    }
    const xlsx::SheetValues values = xlsx::read_values(path);
    std::vector<model::Row> rows;
    int index = 0;
    for (std::size_t r = first_data_row(values); r <= values.rows.size(); ++r) {
        const auto& cells = values.rows[r - 1];
        model::Row row;
        row.company = row_text(cells, 1);
        row.name = row_text(cells, 2);
        row.phone = row_text(cells, 3);
        row.other_phones = row_text(cells, 4);
        row.remark = row_text(cells, 5);
        // A blank line, or one holding only a remark, is no contact and takes no number.
        if (row.company.empty() && row.name.empty() && row.phone.empty() && row.other_phones.empty()) {
            continue;
        }
        row.index = ++index;
        rows.push_back(std::move(row));
    }
    return rows;
}

void clear_input_rows(const fs::path& path, TableSaver& saver)
{
    std::error_code ec;
    if (!fs::exists(path, ec)) {
        return;
    }
    xlsx::Workbook book = xlsx::Workbook::load(path);
    xlsx::Sheet& sheet = book.active_sheet();
    if (first_data_row(sheet) == 1) {
        // The emptied table gets the header it lacked.
        sheet.delete_row_range(1, sheet.last_used_row());
        write_header(sheet, INPUT_HEADERS);
    } else {
        sheet.delete_row_range(2, sheet.last_used_row());
    }
    saver.save(book, path);
}

void remove_rows_by_keys(const fs::path& path, const std::set<model::RowKey>& keys, TableSaver& saver)
{
    std::error_code ec;
    if (keys.empty() || !fs::exists(path, ec)) {
        return;
    }
    xlsx::Workbook book = xlsx::Workbook::load(path);
    xlsx::Sheet& sheet = book.active_sheet();
    std::vector<std::size_t> doomed;
    for (std::size_t r = first_data_row(sheet); r <= sheet.last_used_row(); ++r) {
        const model::RowKey key{cell_text(sheet.cell(r, 1)), cell_text(sheet.cell(r, 2)), cell_text(sheet.cell(r, 3))};
        if (keys.contains(key)) {
            doomed.push_back(r);
        }
    }
    if (doomed.empty()) {
        return;
    }
    sheet.delete_rows(doomed);
    saver.save(book, path);
}

fs::path write_input_rows(const fs::path& path, const std::vector<InputRecord>& records, TableSaver& saver)
{
    xlsx::Workbook book = new_table("输入数据", INPUT_HEADERS, INPUT_WIDTHS);
    xlsx::Sheet& sheet = book.active_sheet();
    for (const InputRecord& r : records) {
        append_text_row(sheet, input_texts(r), INPUT_PHONE_COLUMNS);
    }
    saver.save(book, path);
    return path;
}

std::array<std::string, 5> input_texts(const model::Contact& c)
{
    return {c.company, c.name, c.phone, c.other_phones, c.remark};
}

std::string failed_remark(const model::Row& row)
{
    std::string reason(REASON_PREFIX);
    reason += row.fail_reason.empty() ? std::string(model::label(row.state)) : row.fail_reason;
    if (row.remark.empty()) {
        return reason;
    }
    return row.remark + std::string(REASON_SEP) + reason;
}

std::vector<FailedRow> read_failed_rows(const fs::path& path)
{
    std::error_code ec;
    if (!fs::exists(path, ec)) {
        return {};
    }
    const xlsx::SheetValues values = xlsx::read_values(path);
    std::vector<FailedRow> rows;
    for (std::size_t r = 2; r <= values.rows.size(); ++r) {
        const auto& cells = values.rows[r - 1];
        const bool any = std::any_of(
            cells.begin(), cells.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(5, cells.size())),
            [](const xlsx::Cell& c) { return !xlsx::is_empty(c); });
        if (!any) {
            continue;
        }
        FailedRow row;
        for (std::size_t c = 1; c <= 5; ++c) {
            row[c - 1] = row_text(cells, c);
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

fs::path write_failed_rows(const fs::path& path, const std::vector<FailedRow>& rows, TableSaver& saver)
{
    xlsx::Workbook book = new_table("未成功添加", FAILED_HEADERS, INPUT_WIDTHS);
    xlsx::Sheet& sheet = book.active_sheet();
    for (const FailedRow& row : rows) {
        std::array<std::string, 5> texts;
        for (std::size_t i = 0; i < 5; ++i) {
            texts[i] = cell_text(xlsx::Cell(row[i]));
        }
        append_text_row(sheet, texts, INPUT_PHONE_COLUMNS);
    }
    saver.save(book, path);
    return path;
}

}  // namespace nivora::data
