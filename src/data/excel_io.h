#pragma once

#include "data/table_saver.h"
#include "data/xlsx/cell.h"
#include "data/xlsx/workbook.h"
#include "model/row.h"

#include <array>
#include <filesystem>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nivora::platform {
class Desktop;
}

namespace nivora::data {
struct Settings;
}

// The program's four tables and the history tables: names, headers, widths,
// reading and rewriting, the atomic save and the open-elsewhere probe.
namespace nivora::data {

namespace fs = std::filesystem;

inline constexpr std::string_view TEMP_NAME = "临时添加数据.xlsx";
inline constexpr std::string_view HISTORY_DIR = "历史数据";
inline constexpr std::string_view INPUT_NAME = "输入数据.xlsx";
inline constexpr std::string_view OUTPUT_NAME = "输出结果.xlsx";
inline constexpr std::string_view FAILED_NAME = "未成功添加.xlsx";
inline constexpr std::string_view REASON_SEP = "｜";
inline constexpr std::string_view REASON_PREFIX = "【未成功】";

inline constexpr std::array<std::string_view, 5> INPUT_HEADERS = {"公司名称", "姓名", "电话号码", "其他电话号码",
                                                                  "备注"};
inline constexpr std::array<std::string_view, 9> OUTPUT_HEADERS = {
    "公司名称", "姓名", "电话号码", "其他电话号码", "备注", "执行状态", "失败原因", "实际使用号码", "处理时间"};
inline constexpr std::array<std::string_view, 5> FAILED_HEADERS = INPUT_HEADERS;

inline constexpr std::array<double, 5> INPUT_WIDTHS = {24, 12, 18, 24, 28};
inline constexpr std::array<double, 9> OUTPUT_WIDTHS = {24, 12, 18, 24, 28, 12, 30, 18, 20};

// Columns that hold phone numbers and get the text format "@".
inline constexpr std::array<std::size_t, 2> INPUT_PHONE_COLUMNS = {3, 4};
inline constexpr std::array<std::size_t, 3> OUTPUT_PHONE_COLUMNS = {3, 4, 8};

// A line of the input table: the contact's five texts in column order.
using InputRecord = model::Contact;

// A not-added ledger row: company, name, phone, other phones, not-added remark.
using FailedRow = std::array<std::string, 5>;

using xlsx::cell_text;

// Where the four tables are.
struct TablePaths {
    fs::path input;
    fs::path temp;
    fs::path output;
    fs::path failed;

    bool operator==(const TablePaths&) const = default;
};

// The input table where the settings put it (a relative path is taken from
// the root folder).
fs::path input_table_path(const Settings& settings);
// A file of the data folder.
fs::path in_data_folder(std::string_view name);
// The four tables: the input table where the settings put it, the others in the data folder.
TablePaths table_paths(const Settings& settings);

// True when another program (Excel, WPS) holds the file open; false in doubt.
bool open_elsewhere(platform::Desktop& desktop, const fs::path& path);
// The display names of the existing tables that another program holds open,
// input table first (users most often leave it open), then temporary, output
// and not-added.
std::vector<std::string> tables_open_elsewhere(platform::Desktop& desktop, const TablePaths& tables);

// A new one-sheet workbook with the bold centred header, frozen at A2, and
// the given widths (none when the list is empty).
xlsx::Workbook new_table(std::string_view title, std::span<const std::string_view> headers,
                         std::span<const double> widths);
// Writes the styled header into row 1 of an empty sheet.
void write_header(xlsx::Sheet& sheet, std::span<const std::string_view> headers);
// Appends texts as a row and gives the listed columns the text format.
std::size_t append_text_row(xlsx::Sheet& sheet, std::span<const std::string> texts,
                            std::span<const std::size_t> text_columns);
// The contact's five texts in the input table's column order.
std::array<std::string, 5> input_texts(const model::Contact& contact);
// True when the sheet is blank: no row beyond the first and A1 reads empty.
bool is_blank_sheet(const xlsx::Sheet& sheet);

fs::path ensure_input_file(const fs::path& path, TableSaver& saver = atomic_saver());
fs::path ensure_temp_file(const fs::path& data_folder, TableSaver& saver = atomic_saver());
std::pair<fs::path, fs::path> ensure_result_files(const fs::path& data_folder, TableSaver& saver = atomic_saver());

std::vector<model::Row> read_input_rows(const fs::path& path);
void clear_input_rows(const fs::path& path, TableSaver& saver = atomic_saver());
void remove_rows_by_keys(const fs::path& path, const std::set<model::RowKey>& keys, TableSaver& saver = atomic_saver());
fs::path write_input_rows(const fs::path& path, const std::vector<InputRecord>& records,
                          TableSaver& saver = atomic_saver());

std::string failed_remark(const model::Row& row);
std::vector<FailedRow> read_failed_rows(const fs::path& path);
fs::path write_failed_rows(const fs::path& path, const std::vector<FailedRow>& rows,
                           TableSaver& saver = atomic_saver());

}  // namespace nivora::data
