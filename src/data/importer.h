#pragma once

#include "data/config.h"
#include "data/excel_io.h"
#include "utils/clock.h"

#include <array>
#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

// Spreadsheets the user drops into the data folder: finding them, reading a
// sheet, recognising its header row and columns, appending its rows to the
// input table and moving the file into "已导入". No window, no questions: the
// caller decides when to look and what to ask.
namespace nivora::data {

namespace fs = std::filesystem;

// The program's own tables, never offered for import.
inline constexpr std::array<std::string_view, 4> RESERVED_NAMES = {INPUT_NAME, TEMP_NAME, OUTPUT_NAME, FAILED_NAME};
// Folder in the data folder that takes every imported file.
inline constexpr std::string_view IMPORTED_DIR = "已导入";

// The input table's five columns, in their order.
inline constexpr std::array<std::string_view, 5> FIELD_ORDER = IMPORT_FIELDS;

struct FieldLabel {
    std::string_view field;
    std::string_view label;
};
// The words shown for the fields in the column mapping dialog.
inline constexpr std::array<FieldLabel, 5> FIELD_LABELS = {{
    {"company", "公司"},
    {"name", "姓名"},
    {"phone", "电话号码"},
    {"other_phones", "其他电话"},
    {"remark", "备注"},
}};
// The label of a field, or the empty text for an unknown one.
std::string_view field_label(std::string_view field);

struct Alias {
    std::string_view field;
    std::string_view text;
};
// Header texts recognised for each field: fields in FIELD_ORDER, each field's
// aliases in the order they are tried.
inline constexpr std::array<Alias, 27> ALIASES = {{
    {"company", "公司"},
    {"company", "公司名称"},
    {"company", "单位"},
    {"company", "单位名称"},
    {"company", "企业"},
    {"company", "企业名称"},
    {"name", "姓名"},
    {"name", "负责人"},
    {"name", "法定代表人"},
    {"name", "代表人"},
    {"name", "人员姓名"},
    {"name", "联系人"},
    {"phone", "电话号码"},
    {"phone", "手机号"},
    {"phone", "手机号码"},
    {"phone", "电话"},
    {"phone", "有效手机号"},
    {"phone", "联系电话"},
    {"phone", "手机"},
    {"other_phones", "其他电话"},
    {"other_phones", "其他手机"},
    {"other_phones", "更多电话"},
    {"other_phones", "备用电话"},
    {"other_phones", "第二电话"},
    {"remark", "备注"},
    {"remark", "说明"},
    {"remark", "备注信息"},
}};

// Rows of a dropped sheet that are read; the rest is not imported.
inline constexpr std::size_t IMPORT_MAX_ROWS = 5000;
// Rows at the top of a sheet that may hold the header row.
inline constexpr std::size_t HEADER_SCAN_ROWS = 10;
// Rows below the header that the phone-column guess looks at.
inline constexpr std::size_t PHONE_SAMPLE_ROWS = 60;

// The remembered column choices: normalised header text -> field name.
using SavedMapping = std::map<std::string, std::string>;

// Cell texts, row by row.
using TextMatrix = std::vector<std::vector<std::string>>;

// One sheet read for import.
struct SheetData {
    fs::path path;
    // The header row's texts, blank cells at its end removed.
    std::vector<std::string> headers;
    // Every row below the header row, cut or padded to headers.size().
    TextMatrix rows;
    // Column index (0-based) -> field name, in the order the columns were
    // assigned. Several columns may carry phone or other_phones.
    std::vector<std::pair<std::size_t, std::string>> mapping;
    // True when no column carries phone, or the sheet has no header row:
    // the user has to assign columns.
    bool needs_mapping = false;
    // False when the sheet starts with its data: headers are then empty
    // texts, one per column, and rows holds every row of the sheet.
    bool has_header = true;

    // The sheet's input records; rows with nothing but a remark are dropped.
    std::vector<InputRecord> mapped_rows() const;
    // How many of those records hold at least one valid mobile number.
    std::size_t valid_phone_rows() const;
};

// The dropped file could not be moved (usually: it is open in Excel or WPS).
// A file-system error, so handlers of those take it too; what() is the
// user's message.
class MoveFailed : public fs::filesystem_error {
public:
    MoveFailed(std::string message, const fs::path& from, const fs::path& to, std::error_code ec);
    const char* what() const noexcept override { return message_.c_str(); }
    const std::string& message() const { return message_; }

private:
    std::string message_;
};

// What import_file did.
struct ImportResult {
    std::size_t count = 0;
    fs::path new_path;
};

// The spreadsheets waiting directly in the folder, by name: "*.xlsx" in any
// letter case, without the program's tables, Excel's "~$" lock files and,
// when given, the file at `extra_reserved` (the configured input table, which
// may carry another name).
std::vector<fs::path> list_drop_files(const fs::path& folder, const std::optional<fs::path>& extra_reserved = {});

// Old-format spreadsheets waiting directly in the folder ("*.xls" in any
// letter case, without Excel's "~$" lock files), by name: they cannot be
// imported, but the user is told why.
std::vector<fs::path> list_old_format_files(const fs::path& folder);

// NFKC, without blanks, "*", colons, parentheses and 【】, lower case. Also the
// key of the saved mapping.
std::string normalize_header(std::string_view text);

// Steps of read_sheet, open to tests.
namespace detail {

// The field a header stands for: the saved mapping first, then an alias equal
// to it (or one of the input table's own headers), then the longest alias
// contained in it.
std::optional<std::string_view> match_field(std::string_view header, const SavedMapping& saved);

// Index of the header row among the first rows of the matrix. Rows holding a
// valid mobile number are data: the header is looked for only above the
// first of them, and the one with the most recognised headers wins. A line
// of notes with a number in it (a title naming the sheet's owner) is no data
// row and no header. None when the sheet starts with its data (no header
// row at all).
std::optional<std::size_t> find_header_row(const TextMatrix& matrix, const SavedMapping& saved);

// Assigns phone (and other_phones) to unassigned columns whose sample cells
// mostly hold mobile numbers.
void guess_phone_columns(SheetData& sheet);

}  // namespace detail

// Reads the active sheet of a dropped workbook. None when the sheet is empty
// or its header row is blank. A file that is no readable workbook raises
// xlsx::XlsxError.
std::optional<SheetData> read_sheet(const fs::path& path, const SavedMapping& saved);

// "「名单.xlsx」：读入 12 行，其中 10 行有有效手机号"
std::string preview_text(const SheetData& sheet);

// Appends the records to the input table (created when missing) in one
// atomic rewrite; returns how many were appended. Raises SaveFailed.
std::size_t import_to_input(const fs::path& input_path, const std::vector<InputRecord>& records,
                            TableSaver& saver = atomic_saver());

// Moves the file into "已导入" in the folder and returns its new place. A name
// already taken there gets the local time appended to its stem (and a counter
// after that if even this name is taken). Raises MoveFailed.
fs::path move_to_imported(const fs::path& path, const fs::path& folder,
                          const utils::Clock& clock = utils::system_clock());

// Moves the sheet's file into "已导入", then appends its records to the input
// table. On any failure the file is moved back (when that is possible) and
// the failure passed on, so that the user's file is never lost.
ImportResult import_file(const fs::path& data_folder, const fs::path& input_path, const SheetData& sheet,
                         const utils::Clock& clock = utils::system_clock(), TableSaver& saver = atomic_saver());

}  // namespace nivora::data
