#pragma once

#include "data/excel_io.h"
#include "model/row.h"
#include "utils/clock.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

// The writers of the output and not-added ledgers, and the archiving of old
// output rows into monthly history tables.
namespace nivora::data {

// One output-ledger row, a field per column of OUTPUT_HEADERS in order: the
// contact, then its outcome.
struct OutputRow : model::Contact {
    std::string status;        // a status label
    std::string reason;        // why it failed or was skipped
    std::string used_phone;    // the number applied to
    std::string processed_at;  // "YYYY-MM-DD HH:MM:SS"
    // Read from the texts once, when the row is made: the status its label
    // names (none for any other text), and whether a failed row's reason says
    // that the application may have gone out.
    std::optional<model::Status> state;
    bool maybe_sent = false;

    using Texts = std::array<std::string, 9>;
    // The row of these texts, its status and reason read.
    static OutputRow from_texts(const Texts& texts);
    Texts texts() const;
    // Whether company, name and phone are all empty.
    bool blank_contact() const { return company.empty() && name.empty() && phone.empty(); }
    auto operator<=>(const OutputRow&) const = default;
};

// One not-added-ledger row: the contact with the not-added remark, which
// carries the reason.
using FailedLedgerRow = model::Contact;
// The row the not-added ledger gets for this outcome.
FailedLedgerRow failed_ledger_row(const model::Row& row);

// The output ledger's rows below the header, skipping the first `skip` rows;
// none when the file is missing. Throws when it cannot be read.
std::vector<OutputRow> read_output_rows(const fs::path& path, long long skip = 0);
// The not-added ledger's non-empty rows; none when the file is missing.
std::vector<FailedLedgerRow> read_failed_ledger(const fs::path& path);

// The output ledger, held in memory for a whole batch so that a row costs one
// save and no load. A row is appended in memory exactly once; a failed save
// keeps it there for the next flush, so repeating a flush never doubles it.
class OutputWriter {
public:
    OutputWriter(fs::path path, int save_every_rows = 10, int save_every_sec = 60,
                 const utils::Clock& clock = utils::system_clock(), TableSaver& saver = atomic_saver());

    // Before a batch: proves the ledger can be written (creating it if
    // missing). Raises SaveFailed otherwise.
    bool check_writable(platform::Desktop& desktop);
    // Returns the row appended, the processing time included.
    OutputRow append(const model::Row& row);
    // Appends a row recorded earlier exactly as it was.
    void append_recorded(const OutputRow& row);
    // The ledger's rows as held in memory, those not saved yet included.
    std::vector<OutputRow> recorded_rows();
    bool flush();
    void add(const model::Row& row);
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
    TableSaver& saver_;
    int unsaved_ = 0;
    utils::TimePoint last_save_;
    bool closed_ = false;
    xlsx::Workbook book_;
};

// The not-added ledger. With reset it starts empty (header only) on disk as
// soon as it is made.
class FailedWriter {
public:
    explicit FailedWriter(fs::path path, bool reset = true, TableSaver& saver = atomic_saver());

    void add(const model::Row& row);
    void save();
    bool close();
    const fs::path& path() const { return path_; }
    // The ledger's non-empty rows as held in memory.
    std::vector<FailedLedgerRow> rows();

private:
    fs::path path_;
    TableSaver& saver_;
    bool dirty_ = false;
    xlsx::Workbook book_;
};

int count_output_rows(const fs::path& path);

std::optional<std::chrono::year_month_day> output_oldest_date(const fs::path& path);

struct ArchiveResult {
    std::optional<fs::path> history;
    int moved = 0;
};

ArchiveResult archive_old_rows(const fs::path& path, const fs::path& history_dir, int keep_days = 15,
                               int max_rows = 3000, const utils::Clock& clock = utils::system_clock(),
                               TableSaver& saver = atomic_saver());

}  // namespace nivora::data
