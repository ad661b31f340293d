#pragma once

#include "model/row.h"
#include "data/excel_io.h"
#include "utils/clock.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <utility>

// The writers of the output and not-added ledgers, and the archiving of old
// output rows into monthly history tables.
namespace nivora::data {

// One output-ledger row as texts, in the column order of OUTPUT_HEADERS.
using OutputRow = std::array<std::string, 9>;

// The output ledger, held in memory for a whole batch so that a row costs one
// save and no load. A row is appended in memory exactly once; a failed save
// keeps it there for the next flush, so repeating a flush never doubles it.
class OutputWriter {
public:
    OutputWriter(fs::path path, int save_every_rows = 10, int save_every_sec = 60,
                 const utils::Clock& clock = utils::system_clock());

    // Before a batch: proves the ledger can be written (creating it if
    // missing). Raises SaveFailed otherwise.
    bool check_writable(platform::Desktop& desktop);
    // Returns the nine texts appended, the processing time included.
    OutputRow append(const core::Row& row);
    // Appends a row recorded earlier exactly as it was.
    void append_texts(const OutputRow& texts);
    bool flush();
    void add(const core::Row& row);
    // False (and still open) when the final save failed.
    bool close();
    int unsaved() const { return unsaved_; }
    bool closed() const { return closed_; }
    const fs::path& path() const { return path_; }

private:
    void ensure_open() const;

    fs::path path_;
    int save_every_rows_;
    int save_every_sec_;
    const utils::Clock& clock_;
    int unsaved_ = 0;
    utils::TimePoint last_save_;
    bool closed_ = false;
    xlsx::Workbook book_;
};

// The not-added ledger. With reset it starts empty (header only) on disk as
// soon as it is made.
class FailedWriter {
public:
    explicit FailedWriter(fs::path path, bool reset = true);

    void add(const core::Row& row);
    void save();
    bool close();
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
    bool dirty_ = false;
    xlsx::Workbook book_;
};

int count_output_rows(const fs::path& path);

// The processing date of an output row (column 9), if it reads as one.
std::optional<std::chrono::year_month_day> processing_date(const xlsx::Cell& cell);
std::optional<std::chrono::year_month_day> output_oldest_date(const fs::path& path);

struct ArchiveResult {
    std::optional<fs::path> history;
    int moved = 0;
};

ArchiveResult archive_old_rows(const fs::path& path, const fs::path& history_dir, int keep_days = 15,
                               int max_rows = 3000, const utils::Clock& clock = utils::system_clock());

}  // namespace nivora::data
