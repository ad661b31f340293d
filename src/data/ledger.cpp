#include "data/ledger.h"

#include "utils/paths.h"
#include "utils/text.h"

#include <algorithm>
#include <cstdio>
#include <set>

namespace nivora::data {

namespace {

using Date = std::chrono::year_month_day;

const std::string CLOSED_MESSAGE = "输出表已经关闭，无法保存";

bool file_exists(const fs::path& p)
{
    std::error_code ec;
    return fs::exists(p, ec);
}

xlsx::Workbook open_output(const fs::path& path)
{
    if (!file_exists(path)) {
        xlsx::Workbook book = xlsx::Workbook::create("输出结果");
        write_header(book.active_sheet(), OUTPUT_HEADERS);
        return book;
    }
    xlsx::Workbook book = xlsx::Workbook::load(path);
    xlsx::Sheet& sheet = book.active_sheet();
    if (is_blank_sheet(sheet)) {
        sheet.delete_row_range(1, sheet.last_used_row());
        write_header(sheet, OUTPUT_HEADERS);
    }
    return book;
}

xlsx::Workbook open_failed(const fs::path& path, bool reset)
{
    if (reset || !file_exists(path)) {
        xlsx::Workbook book = xlsx::Workbook::create("未成功添加");
        write_header(book.active_sheet(), FAILED_HEADERS);
        return book;
    }
    xlsx::Workbook book = xlsx::Workbook::load(path);
    xlsx::Sheet& sheet = book.active_sheet();
    if (is_blank_sheet(sheet)) {
        sheet.delete_row_range(1, sheet.last_used_row());
        write_header(sheet, FAILED_HEADERS);
    }
    return book;
}

}  // namespace

OutputWriter::OutputWriter(fs::path path, int save_every_rows, int save_every_sec, const utils::Clock& clock,
                           TableSaver& saver)
    : path_(std::move(path)), save_every_rows_(std::max(1, save_every_rows)),
      save_every_sec_(std::max(1, save_every_sec)), clock_(clock), saver_(saver), last_save_(clock.now()),
      book_(open_output(path_))
{
}

void OutputWriter::ensure_open() const
{
    if (closed_) {
        throw SaveFailed(CLOSED_MESSAGE, path_, std::make_error_code(std::errc::bad_file_descriptor));
    }
}

bool OutputWriter::check_writable(platform::Desktop& desktop)
{
    ensure_open();
    if (open_elsewhere(desktop, path_)) {
        throw SaveFailed("保存失败：" + utils::path_text(path_) +
                             " 正被别的程序打开着（Excel / WPS）。请先关掉它，再点「开始」",
                         path_, std::make_error_code(std::errc::device_or_resource_busy));
    }
    saver_.save(book_, path_);
    unsaved_ = 0;
    last_save_ = clock_.now();
    return true;
}

OutputRow OutputRow::from_texts(const Texts& t)
{
    OutputRow row{{t[0], t[1], t[2], t[3], t[4]}, t[5], t[6], t[7], t[8]};
    row.state = model::status_from_label(utils::trim(row.status));
    row.maybe_sent = row.state == model::Status::FAIL_OTHER && model::may_have_been_sent(row.reason);
    return row;
}

OutputRow::Texts OutputRow::texts() const
{
    return {company, name, phone, other_phones, remark, status, reason, used_phone, processed_at};
}

FailedLedgerRow failed_ledger_row(const model::Row& row)
{
    FailedLedgerRow failed = row;
    failed.remark = failed_remark(row);
    return failed;
}

std::vector<OutputRow> read_output_rows(const fs::path& path, long long skip)
{
    std::vector<OutputRow> rows;
    if (!file_exists(path)) {
        return rows;
    }
    const xlsx::SheetValues values = xlsx::read_values(path);
    for (std::size_t r = 2 + static_cast<std::size_t>(std::max(skip, 0LL)); r <= values.rows.size(); ++r) {
        OutputRow::Texts texts;
        for (std::size_t c = 1; c <= texts.size(); ++c) {
            texts[c - 1] = cell_text(values.at(r, c));
        }
        rows.push_back(OutputRow::from_texts(texts));
    }
    return rows;
}

std::vector<FailedLedgerRow> read_failed_ledger(const fs::path& path)
{
    std::vector<FailedLedgerRow> rows;
    for (const FailedRow& r : read_failed_rows(path)) {
        rows.push_back({r[0], r[1], r[2], r[3], r[4]});
    }
    return rows;
}

OutputRow OutputWriter::append(const model::Row& row)
{
    const OutputRow recorded = OutputRow::from_texts({
        row.company,
        row.name,
        row.phone,
        row.other_phones,
        row.remark,
        std::string(model::label(row.state)),
        row.fail_reason,
        row.used_phone,
        utils::format_datetime(clock_.now()),
    });
    append_recorded(recorded);
    return recorded;
}

void OutputWriter::append_recorded(const OutputRow& row)
{
    append_text_row(book_.active_sheet(), row.texts(), OUTPUT_PHONE_COLUMNS);
    ++unsaved_;
}

std::vector<OutputRow> OutputWriter::recorded_rows()
{
    const xlsx::Sheet& sheet = book_.active_sheet();
    std::vector<OutputRow> rows;
    for (std::size_t r = 2; r <= sheet.last_used_row(); ++r) {
        const std::vector<xlsx::Cell> cells = sheet.row_values(r, OUTPUT_HEADERS.size());
        OutputRow::Texts texts;
        for (std::size_t c = 0; c < texts.size(); ++c) {
            texts[c] = cell_text(cells[c]);
        }
        rows.push_back(OutputRow::from_texts(texts));
    }
    return rows;
}

bool OutputWriter::flush()
{
    ensure_open();
    if (unsaved_ == 0) {
        return true;
    }
    saver_.save(book_, path_);
    unsaved_ = 0;
    last_save_ = clock_.now();
    return true;
}

void OutputWriter::add(const model::Row& row)
{
    append(row);
    flush();
}

bool OutputWriter::close()
{
    if (closed_) {
        return true;
    }
    try {
        flush();
    } catch (const SaveFailed&) {
        return false;
    }
    closed_ = true;
    return true;
}

FailedWriter::FailedWriter(fs::path path, bool reset, TableSaver& saver)
    : path_(std::move(path)), saver_(saver), book_(open_failed(path_, reset))
{
    saver_.save(book_, path_);
}

void FailedWriter::add(const model::Row& row)
{
    append_text_row(book_.active_sheet(), input_texts(failed_ledger_row(row)), INPUT_PHONE_COLUMNS);
    dirty_ = true;
}

std::vector<FailedLedgerRow> FailedWriter::rows()
{
    const xlsx::Sheet& sheet = book_.active_sheet();
    std::vector<FailedLedgerRow> rows;
    for (std::size_t r = 2; r <= sheet.last_used_row(); ++r) {
        const std::vector<xlsx::Cell> cells = sheet.row_values(r, FAILED_HEADERS.size());
        if (std::all_of(cells.begin(), cells.end(), [](const xlsx::Cell& c) { return xlsx::is_empty(c); })) {
            continue;
        }
        rows.push_back(
            {cell_text(cells[0]), cell_text(cells[1]), cell_text(cells[2]), cell_text(cells[3]), cell_text(cells[4])});
    }
    return rows;
}

void FailedWriter::save()
{
    if (!dirty_) {
        return;
    }
    saver_.save(book_, path_);
    dirty_ = false;
}

bool FailedWriter::close()
{
    try {
        save();
    } catch (const SaveFailed&) {
        return false;
    }
    return true;
}

int count_output_rows(const fs::path& path)
{
    if (!file_exists(path)) {
        return 0;
    }
    const xlsx::SheetValues values = xlsx::read_values(path);
    return static_cast<int>(std::max<std::size_t>(values.last_used_row, 1) - 1);
}

namespace {

std::optional<Date> make_date(int y, int m, int d)
{
    const Date date{std::chrono::year(y), std::chrono::month(static_cast<unsigned>(m)),
                    std::chrono::day(static_cast<unsigned>(d))};
    return date.ok() ? std::optional(date) : std::nullopt;
}

// "%Y-%m-%d %H:%M:%S" first, then "%Y-%m-%d"; the whole text must fit.
std::optional<Date> parse_date_text(const std::string& text)
{
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    int used = 0;
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%n", &y, &mo, &d, &h, &mi, &s, &used) == 6 &&
        static_cast<std::size_t>(used) == text.size()) {
        if (h > 23 || mi > 59 || s > 61) {
            return std::nullopt;
        }
        return make_date(y, mo, d);
    }
    used = 0;
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d%n", &y, &mo, &d, &used) == 3 &&
        static_cast<std::size_t>(used) == text.size()) {
        return make_date(y, mo, d);
    }
    return std::nullopt;
}

Date local_date(utils::TimePoint t)
{
    const std::tm tm = utils::local_tm(t);
    return Date{std::chrono::year(tm.tm_year + 1900), std::chrono::month(static_cast<unsigned>(tm.tm_mon + 1)),
                std::chrono::day(static_cast<unsigned>(tm.tm_mday))};
}

// The processing date of an output row (column 9), if it reads as one.
std::optional<Date> processing_date(const xlsx::Cell& cell)
{
    if (const auto* dt = std::get_if<xlsx::DateTime>(&cell)) {
        return dt->has_date ? make_date(dt->year, dt->month, dt->day) : std::nullopt;
    }
    return parse_date_text(cell_text(cell));
}

}  // namespace

std::optional<Date> output_oldest_date(const fs::path& path)
{
    if (!file_exists(path)) {
        return std::nullopt;
    }
    const xlsx::SheetValues values = xlsx::read_values(path);
    std::optional<Date> oldest;
    for (std::size_t r = 2; r <= values.rows.size(); ++r) {
        const auto date = processing_date(values.at(r, 9));
        if (date && (!oldest || *date < *oldest)) {
            oldest = date;
        }
    }
    return oldest;
}

namespace {

struct LedgerRow {
    std::size_t sheet_row;
    std::array<std::string, 9> texts;
    std::optional<Date> date;
};

std::array<std::string, 9> nine_texts(const xlsx::Sheet& sheet, std::size_t row)
{
    std::array<std::string, 9> texts;
    for (std::size_t c = 1; c <= 9; ++c) {
        texts[c - 1] = cell_text(sheet.cell(row, c));
    }
    return texts;
}

bool any_text(const std::array<std::string, 9>& texts)
{
    return std::any_of(texts.begin(), texts.end(), [](const std::string& t) { return !t.empty(); });
}

}  // namespace

ArchiveResult archive_old_rows(const fs::path& path, const fs::path& history_dir, int keep_days, int max_rows,
                               const utils::Clock& clock, TableSaver& saver)
{
    if (!file_exists(path)) {
        return {};
    }
    xlsx::Workbook ledger = xlsx::Workbook::load(path);
    xlsx::Sheet& sheet = ledger.active_sheet();

    std::vector<LedgerRow> rows;
    for (std::size_t r = 2; r <= sheet.last_used_row(); ++r) {
        auto texts = nine_texts(sheet, r);
        if (any_text(texts)) {
            rows.push_back({r, std::move(texts), processing_date(sheet.cell(r, 9))});
        }
    }
    if (rows.empty()) {
        return {};
    }

    const auto now = clock.now();
    const Date today = local_date(now);
    const Date cutoff{std::chrono::sys_days(today) - std::chrono::days(std::max(keep_days, 1) - 1)};

    std::vector<bool> marked(rows.size(), false);
    std::vector<std::size_t> kept;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        marked[i] = !rows[i].date || *rows[i].date < cutoff;
        if (!marked[i]) {
            kept.push_back(i);
        }
    }
    if (static_cast<long long>(kept.size()) > max_rows) {
        std::vector<std::size_t> older;
        std::copy_if(kept.begin(), kept.end(), std::back_inserter(older),
                     [&](std::size_t i) { return *rows[i].date != today; });
        std::stable_sort(older.begin(), older.end(),
                         [&](std::size_t a, std::size_t b) { return *rows[a].date < *rows[b].date; });
        const std::size_t excess = kept.size() - static_cast<std::size_t>(std::max(max_rows, 0));
        for (std::size_t k = 0; k < std::min(excess, older.size()); ++k) {
            marked[older[k]] = true;
        }
    }
    if (std::none_of(marked.begin(), marked.end(), [](bool m) { return m; })) {
        return {};
    }

    fs::create_directories(history_dir);
    const fs::path history = history_dir / utils::to_path("输出历史_" + utils::format_local(now, "%Y-%m") + ".xlsx");
    std::set<std::array<std::string, 9>> present;
    std::vector<std::size_t> doomed;
    {
        xlsx::Workbook book =
            file_exists(history) ? xlsx::Workbook::load(history) : new_table("输出历史", OUTPUT_HEADERS, OUTPUT_WIDTHS);
        xlsx::Sheet& hist = book.active_sheet();
        for (std::size_t r = 2; r <= hist.last_used_row(); ++r) {
            auto texts = nine_texts(hist, r);
            if (any_text(texts)) {
                present.insert(std::move(texts));
            }
        }
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (!marked[i]) {
                continue;
            }
            doomed.push_back(rows[i].sheet_row);
            // A row an interrupted earlier archiving already copied is not copied twice.
            if (present.insert(rows[i].texts).second) {
                append_text_row(hist, rows[i].texts, OUTPUT_PHONE_COLUMNS);
            }
        }
        saver.save(book, history);
    }

    sheet.delete_rows(doomed);
    saver.save(ledger, path);
    return {history, static_cast<int>(doomed.size())};
}

}  // namespace nivora::data
