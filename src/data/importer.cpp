#include "data/importer.h"

#include "data/xlsx/workbook.h"
#include "utils/paths.h"
#include "utils/text.h"
#include "validate/rules.h"

#include <utf8proc.h>

#include <algorithm>
#include <iterator>
#include <set>

namespace nivora::data {

MoveFailed::MoveFailed(std::string message, const fs::path& from, const fs::path& to, std::error_code ec)
    : fs::filesystem_error(message, from, to, ec), message_(std::move(message))
{
}

namespace {

constexpr std::string_view PHONE = "phone";
constexpr std::string_view OTHER_PHONES = "other_phones";
// Joins several phone cells of one record.
constexpr std::string_view PHONE_SEP = "，";

bool is_single_field(std::string_view field) { return field != PHONE && field != OTHER_PHONES; }

std::optional<std::size_t> field_index(std::string_view field)
{
    const auto it = std::find(FIELD_ORDER.begin(), FIELD_ORDER.end(), field);
    if (it == FIELD_ORDER.end()) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(it - FIELD_ORDER.begin());
}

bool is_header_noise(char32_t cp)
{
    switch (cp) {
    case U' ':
    case U'\t':
    case U'\n':
    case U'*':
    case U':':
    case U'：':
    case U'(':
    case U')':
    case U'（':
    case U'）':
    case U'【':
    case U'】': return true;
    default: return false;
    }
}

// Words that make a phone header one of the other phones: 备用手机,
// 第二电话号码 and 其他电话号码(选填) hold further numbers, not the main one.
constexpr std::array<std::string_view, 8> OTHER_PHONE_MARKERS = {"其他", "其它", "备用", "第二",
                                                                 "第三", "更多", "另外", "另一"};

bool names_other_phone(std::string_view key)
{
    return std::any_of(OTHER_PHONE_MARKERS.begin(), OTHER_PHONE_MARKERS.end(),
                       [&](std::string_view marker) { return utils::contains(key, marker); });
}

// Traditional characters of the alias words, with their simplified forms:
// 收件人手機 and 聯絡電話 are phone headers as much as 手机 and 联系电话.
constexpr std::array<std::pair<char32_t, char32_t>, 21> TRADITIONAL_CHARS = {{
    {U'機', U'机'}, {U'電', U'电'}, {U'話', U'话'}, {U'號', U'号'}, {U'碼', U'码'}, {U'聯', U'联'}, {U'繫', U'系'},
    {U'係', U'系'}, {U'絡', U'络'}, {U'備', U'备'}, {U'註', U'注'}, {U'說', U'说'}, {U'稱', U'称'}, {U'單', U'单'},
    {U'業', U'业'}, {U'負', U'负'}, {U'責', U'责'}, {U'員', U'员'}, {U'價', U'价'}, {U'資', U'资'}, {U'訊', U'讯'},
}};

std::string simplified(std::string_view text)
{
    std::string out;
    for (char32_t cp : utils::code_points(text)) {
        for (const auto& [traditional, simple] : TRADITIONAL_CHARS) {
            if (cp == traditional) {
                cp = simple;
                break;
            }
        }
        out += utils::to_utf8(cp);
    }
    return out;
}

// Header cells are short labels. A sentence, or a label followed by its text
// ("备注：以上为本公司客户…"), is a note above or below the table, whatever
// alias words it happens to contain.
bool looks_like_note(std::string_view cell)
{
    // A header's remarks in brackets ("手机（多个用，隔开）") are no sentence.
    std::string text;
    int depth = 0;
    for (char32_t cp : utils::code_points(utils::trim(cell))) {
        if (cp == U'(' || cp == U'（' || cp == U'【' || cp == U'[') {
            ++depth;
        } else if (cp == U')' || cp == U'）' || cp == U'】' || cp == U']') {
            depth = std::max(0, depth - 1);
        } else if (depth == 0) {
            text += utils::to_utf8(cp);
        }
    }
    if (utils::length(text) > 20) {
        return true;
    }
    for (std::string_view mark : {"。", "，", "；", "！", "？", ";", "!", "?"}) {
        if (utils::contains(text, mark)) {
            return true;
        }
    }
    for (std::string_view colon : {":", "："}) {
        const auto at = text.find(colon);
        if (at != std::string::npos && !utils::trim(std::string_view(text).substr(at + colon.size())).empty()) {
            return true;
        }
    }
    return false;
}

bool has_phone(std::string_view text) { return !validate::split_phones(text).empty(); }

bool is_blank(std::string_view text) { return utils::trim(text).empty(); }

// A line whose every filled cell is a note: a title or a remark line.
bool is_note_row(const std::vector<std::string>& row)
{
    bool filled = false;
    for (const std::string& cell : row) {
        if (is_blank(cell)) {
            continue;
        }
        if (!looks_like_note(cell)) {
            return false;
        }
        filled = true;
    }
    return filled;
}

struct NormalAlias {
    std::string_view field;
    std::string key;
    std::size_t length = 0;
};

// The aliases in normalised form, in table order.
const std::vector<NormalAlias>& normal_aliases()
{
    static const std::vector<NormalAlias> aliases = [] {
        std::vector<NormalAlias> out;
        for (const Alias& alias : ALIASES) {
            std::string key = normalize_header(alias.text);
            const std::size_t length = utils::length(key);
            out.push_back({alias.field, std::move(key), length});
        }
        return out;
    }();
    return aliases;
}

// The same, longest first; equal lengths keep table order.
const std::vector<NormalAlias>& aliases_by_length()
{
    static const std::vector<NormalAlias> aliases = [] {
        std::vector<NormalAlias> out = normal_aliases();
        std::stable_sort(out.begin(), out.end(),
                         [](const NormalAlias& a, const NormalAlias& b) { return a.length > b.length; });
        return out;
    }();
    return aliases;
}

std::string join_nonempty(const std::vector<std::string_view>& parts, std::string_view sep)
{
    std::vector<std::string_view> nonempty;
    std::copy_if(parts.begin(), parts.end(), std::back_inserter(nonempty),
                 [](std::string_view part) { return !part.empty(); });
    return utils::trim(utils::join(nonempty, sep));
}

std::size_t count_valid(const std::vector<InputRecord>& records)
{
    return static_cast<std::size_t>(std::count_if(records.begin(), records.end(), [](const InputRecord& r) {
        return has_phone(r.phone) || has_phone(r.other_phones);
    }));
}

// Columns up to the last one that holds a non-blank cell in any row.
std::size_t used_width(const TextMatrix& matrix)
{
    std::size_t width = 0;
    for (const auto& row : matrix) {
        for (std::size_t c = row.size(); c > width; --c) {
            if (!is_blank(row[c - 1])) {
                width = c;
                break;
            }
        }
    }
    return width;
}

// Any directory entry, a dangling link included, occupies its name.
bool occupied(const fs::path& p)
{
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

std::string move_failed_message(const fs::path& path)
{
    return "没能把文件移到「" + std::string(IMPORTED_DIR) + "」：" + utils::path_text(path) +
           "（如果它正在 Excel 里打开，请先关闭）";
}

}  // namespace

std::string_view field_label(std::string_view field)
{
    for (const FieldLabel& label : FIELD_LABELS) {
        if (label.field == field) {
            return label.label;
        }
    }
    return {};
}

std::vector<fs::path> list_drop_files(const fs::path& folder, const std::optional<fs::path>& extra_reserved)
{
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        return {};
    }
    std::vector<std::pair<std::string, fs::path>> found;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        std::error_code type_ec;
        if (!entry.is_regular_file(type_ec)) {
            continue;
        }
        const std::string name = utils::path_text(entry.path().filename());
        // Windows ignores letter case, so 输入数据.XLSX is the input table too.
        const std::string lower = utils::ascii_lower(name);
        if (!utils::ends_with(lower, ".xlsx") || utils::starts_with(name, "~$")) {
            continue;
        }
        const bool reserved = std::any_of(RESERVED_NAMES.begin(), RESERVED_NAMES.end(),
                                          [&](std::string_view r) { return utils::ascii_lower(r) == lower; });
        if (reserved) {
            continue;
        }
        // Importing the configured input table into itself would double every row.
        std::error_code same_ec;
        if (extra_reserved && fs::equivalent(entry.path(), *extra_reserved, same_ec)) {
            continue;
        }
        found.emplace_back(name, entry.path());
    }
    std::sort(found.begin(), found.end());
    std::vector<fs::path> files;
    files.reserve(found.size());
    for (auto& [name, path] : found) {
        files.push_back(std::move(path));
    }
    return files;
}

std::vector<fs::path> list_old_format_files(const fs::path& folder)
{
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        return {};
    }
    std::vector<std::pair<std::string, fs::path>> found;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
        std::error_code type_ec;
        const std::string name = utils::path_text(entry.path().filename());
        if (entry.is_regular_file(type_ec) && utils::ends_with(utils::ascii_lower(name), ".xls") &&
            !utils::starts_with(name, "~$")) {
            found.emplace_back(name, entry.path());
        }
    }
    std::sort(found.begin(), found.end());
    std::vector<fs::path> files;
    for (auto& [name, path] : found) {
        files.push_back(std::move(path));
    }
    return files;
}

std::string normalize_header(std::string_view text)
{
    std::string out;
    for (char32_t cp : utils::code_points(utils::nfkc(text))) {
        if (is_header_noise(cp)) {
            continue;
        }
        out += utils::to_utf8(static_cast<char32_t>(utf8proc_tolower(static_cast<utf8proc_int32_t>(cp))));
    }
    return out;
}

namespace detail {

std::optional<std::string_view> match_field(std::string_view header, const SavedMapping& saved)
{
    const std::string saved_key = normalize_header(header);
    if (saved_key.empty()) {
        return std::nullopt;
    }
    if (const auto it = saved.find(saved_key); it != saved.end()) {
        if (const auto index = field_index(it->second)) {
            return FIELD_ORDER[*index];
        }
    }
    // The aliases are simplified Chinese; the saved mapping keeps the header
    // as the user saw it.
    const std::string key = simplified(saved_key);
    for (const NormalAlias& alias : normal_aliases()) {
        if (alias.key == key) {
            return alias.field;
        }
    }
    // The input table's own headers mean their own columns: without this,
    // "其他电话号码" would be read as phone through the alias "电话号码".
    for (std::size_t i = 0; i < INPUT_HEADERS.size(); ++i) {
        if (normalize_header(INPUT_HEADERS[i]) == key) {
            return FIELD_ORDER[i];
        }
    }
    // Whole UTF-8 sequences only ever match at character boundaries, so a
    // byte search is a character search here.
    for (const NormalAlias& alias : aliases_by_length()) {
        if (!alias.key.empty() && utils::contains(key, alias.key)) {
            return alias.field == PHONE && names_other_phone(key) ? OTHER_PHONES : alias.field;
        }
    }
    return std::nullopt;
}

std::optional<std::size_t> find_header_row(const TextMatrix& matrix, const SavedMapping& saved)
{
    const auto is_data_row = [](const std::vector<std::string>& row) {
        return std::any_of(row.begin(), row.end(), [](const std::string& c) { return has_phone(c); });
    };
    // A header below a contact would drop that contact: only the rows above
    // the first data row may hold it. A title line that carries a number
    // ("姓名：张三 电话 13800000001") is a note, not a contact, and the header
    // may still follow it.
    std::size_t limit = std::min(HEADER_SCAN_ROWS, matrix.size());
    std::optional<std::size_t> first_number_line;
    bool data_found = false;
    for (std::size_t r = 0; r < limit; ++r) {
        if (!is_data_row(matrix[r])) {
            continue;
        }
        if (!first_number_line) {
            first_number_line = r;
        }
        if (!is_note_row(matrix[r])) {
            limit = r;
            data_found = true;
            break;
        }
    }

    std::optional<std::size_t> best;
    std::size_t best_score = 0;
    for (std::size_t r = 0; r < limit; ++r) {
        const auto score =
            static_cast<std::size_t>(std::count_if(matrix[r].begin(), matrix[r].end(), [&](const std::string& c) {
                return !looks_like_note(c) && match_field(c, saved).has_value();
            }));
        if (score > best_score) {
            best = r;
            best_score = score;
        }
    }
    if (best) {
        return best;
    }
    // Without recognised headers, a row under a line with numbers is more
    // likely a contact than a header: lists of "张三，13800000001" lines
    // look like notes too.
    const std::size_t fallback_limit = std::min(limit, first_number_line.value_or(limit));
    for (std::size_t r = 0; r < fallback_limit; ++r) {
        if (std::any_of(matrix[r].begin(), matrix[r].end(),
                        [](const std::string& c) { return !is_blank(c) && !looks_like_note(c); })) {
            return r;
        }
    }
    if (data_found || first_number_line) {
        return std::nullopt;
    }
    return 0;
}

void guess_phone_columns(SheetData& sheet)
{
    std::vector<const std::vector<std::string>*> sample;
    const std::size_t limit = std::min(PHONE_SAMPLE_ROWS, sheet.rows.size());
    for (std::size_t r = 0; r < limit; ++r) {
        const auto& row = sheet.rows[r];
        if (std::any_of(row.begin(), row.end(), [](const std::string& c) { return !c.empty(); })) {
            sample.push_back(&row);
        }
    }

    std::set<std::size_t> assigned;
    for (const auto& [column, field] : sheet.mapping) {
        assigned.insert(column);
    }

    struct Candidate {
        std::size_t column;
        std::size_t hits;
    };
    std::vector<Candidate> candidates;
    for (std::size_t column = 0; column < sheet.headers.size(); ++column) {
        if (assigned.contains(column)) {
            continue;
        }
        std::size_t filled = 0;
        std::size_t hits = 0;
        for (const auto* row : sample) {
            if (column >= row->size() || (*row)[column].empty()) {
                continue;
            }
            ++filled;
            if (has_phone((*row)[column])) {
                ++hits;
            }
        }
        if (filled > 0 && hits >= 1 && hits >= filled / 2) {
            candidates.push_back({column, hits});
        }
    }
    // Most hits first; on a tie the column further right, where a mobile
    // column usually follows a landline one.
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        return a.hits != b.hits ? a.hits > b.hits : a.column > b.column;
    });
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        sheet.mapping.emplace_back(candidates[i].column, std::string(i == 0 ? PHONE : OTHER_PHONES));
    }
}

}  // namespace detail

std::optional<SheetData> read_sheet(const fs::path& path, const SavedMapping& saved)
{
    xlsx::ReadOptions options;
    options.max_rows = IMPORT_MAX_ROWS;
    const xlsx::SheetValues values = xlsx::read_values(path, options);

    TextMatrix matrix;
    matrix.reserve(values.rows.size());
    for (const auto& cells : values.rows) {
        std::vector<std::string> texts;
        texts.reserve(cells.size());
        for (const xlsx::Cell& cell : cells) {
            texts.push_back(cell_text(cell));
        }
        matrix.push_back(std::move(texts));
    }
    if (matrix.empty()) {
        return std::nullopt;
    }

    const std::optional<std::size_t> header_row = detail::find_header_row(matrix, saved);
    std::vector<std::string> headers;
    if (header_row) {
        headers = matrix[*header_row];
        while (!headers.empty() && is_blank(headers.back())) {
            headers.pop_back();
        }
    } else {
        headers.resize(used_width(matrix));
    }
    if (headers.empty()) {
        return std::nullopt;
    }

    SheetData sheet;
    sheet.path = path;
    sheet.headers = std::move(headers);
    sheet.has_header = header_row.has_value();

    std::set<std::string_view> taken;
    for (std::size_t column = 0; column < sheet.headers.size(); ++column) {
        const auto field = detail::match_field(sheet.headers[column], saved);
        if (!field || (is_single_field(*field) && taken.contains(*field))) {
            continue;
        }
        taken.insert(*field);
        sheet.mapping.emplace_back(column, std::string(*field));
    }

    for (std::size_t r = header_row ? *header_row + 1 : 0; r < matrix.size(); ++r) {
        std::vector<std::string> row = std::move(matrix[r]);
        row.resize(sheet.headers.size());
        sheet.rows.push_back(std::move(row));
    }
    // Formatted but empty rows at the bottom are no rows to the user: a sheet
    // with nothing under its header must read as one without rows.
    while (!sheet.rows.empty() && std::all_of(sheet.rows.back().begin(), sheet.rows.back().end(),
                                              [](const std::string& c) { return c.empty(); })) {
        sheet.rows.pop_back();
    }

    const auto has_phone_column = [&] {
        return std::any_of(sheet.mapping.begin(), sheet.mapping.end(), [](const auto& m) { return m.second == PHONE; });
    };
    if (!has_phone_column() && !sheet.rows.empty()) {
        detail::guess_phone_columns(sheet);
    }
    // Without a header nothing tells the name from the company: the user
    // assigns the columns, with the guessed phone columns preset.
    sheet.needs_mapping = !has_phone_column() || !sheet.has_header;
    return sheet;
}

std::vector<InputRecord> SheetData::mapped_rows() const
{
    std::vector<InputRecord> records;
    for (const auto& row : rows) {
        std::array<std::vector<std::string_view>, FIELD_ORDER.size()> parts;
        for (const auto& [column, field] : mapping) {
            const auto index = field_index(field);
            if (index && column < row.size()) {
                parts[*index].push_back(row[column]);
            }
        }
        const auto text = [&](std::size_t index) {
            return join_nonempty(parts[index], is_single_field(FIELD_ORDER[index]) ? std::string_view(" ") : PHONE_SEP);
        };
        InputRecord record{text(0), text(1), text(2), text(3), text(4)};
        // A remark alone is no contact.
        if (record.company.empty() && record.name.empty() && record.phone.empty() && record.other_phones.empty()) {
            continue;
        }
        records.push_back(std::move(record));
    }
    return records;
}

std::size_t SheetData::valid_phone_rows() const { return count_valid(mapped_rows()); }

std::string preview_text(const SheetData& sheet)
{
    const std::vector<InputRecord> records = sheet.mapped_rows();
    return "「" + utils::path_text(sheet.path.filename()) + "」：读入 " + std::to_string(records.size()) +
           " 行，其中 " + std::to_string(count_valid(records)) + " 行有有效手机号";
}

std::size_t import_to_input(const fs::path& input_path, const std::vector<InputRecord>& records, TableSaver& saver)
{
    if (records.empty()) {
        return 0;
    }
    ensure_input_file(input_path, saver);
    std::vector<InputRecord> all;
    for (const model::Row& row : read_input_rows(input_path)) {
        all.push_back({row.company, row.name, row.phone, row.other_phones, row.remark});
    }
    all.insert(all.end(), records.begin(), records.end());
    write_input_rows(input_path, all, saver);
    return records.size();
}

fs::path move_to_imported(const fs::path& path, const fs::path& folder, const utils::Clock& clock)
{
    const fs::path dir = folder / utils::to_path(IMPORTED_DIR);
    fs::path target = dir / path.filename();
    try {
        fs::create_directories(dir);
        if (occupied(target)) {
            const std::string stem =
                utils::path_text(path.stem()) + "_" + utils::format_local(clock.now(), "%Y%m%d-%H%M%S");
            const std::string ext = utils::path_text(path.extension());
            target = dir / utils::to_path(stem + ext);
            // A rename would replace an earlier file of the same second.
            for (int n = 2; occupied(target); ++n) {
                std::string name = stem;
                name += "_";
                name += std::to_string(n);
                name += ext;
                target = dir / utils::to_path(name);
            }
        }
        fs::rename(path, target);
    } catch (const fs::filesystem_error& e) {
        throw MoveFailed(move_failed_message(path), path, target, e.code());
    }
    return target;
}

ImportResult import_file(const fs::path& data_folder, const fs::path& input_path, const SheetData& sheet,
                         const utils::Clock& clock, TableSaver& saver)
{
    const fs::path old_path = sheet.path;
    const fs::path new_path = move_to_imported(old_path, data_folder, clock);
    try {
        const std::size_t count = import_to_input(input_path, sheet.mapped_rows(), saver);
        return {count, new_path};
    } catch (...) {
        // Back where the user put it, unless something took its place meanwhile.
        std::error_code ec;
        if (fs::exists(new_path, ec) && !occupied(old_path)) {
            fs::rename(new_path, old_path, ec);
        }
        throw;
    }
}

}  // namespace nivora::data
