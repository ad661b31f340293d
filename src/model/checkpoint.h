#pragma once

#include "utils/clock.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace nivora::model {

// Where a batch stands. The checkpoint file stores it as "idle", "running",
// "paused" or "finished"; stored files rely on those texts.
enum class BatchStatus { IDLE, RUNNING, PAUSED, FINISHED };

// Where the current batch stands in the input table. Not a history: outcomes
// live in the output ledger, and a resumed batch reconciles the two.
struct Checkpoint {
    std::string batch_id;
    long long current_index = 1;  // next input row to process (1-based)
    long long total = 0;
    BatchStatus status = BatchStatus::IDLE;
    std::string paused_reason;
    std::string saved_at;
    std::string started_at;
    long long output_start_row = 0;  // output ledger rows that predate this batch

    bool finished() const { return status == BatchStatus::FINISHED; }
    long long done_count() const;
};

// A fresh, running record stamped with the clock's local time.
Checkpoint new_batch(long long total, const utils::Clock& clock = utils::system_clock());

// The stored record, or nothing when there is none or it cannot be read; a
// broken file means a fresh batch, never a stopped program.
std::optional<Checkpoint> load(const std::filesystem::path& path);

// Stamps saved_at on the record, then replaces the file atomically. Throws a
// filesystem_error when the file cannot be written.
void save(Checkpoint& record, const std::filesystem::path& path, const utils::Clock& clock = utils::system_clock());

namespace detail {

// Removes the file and its temporary file; a missing file is no error.
void clear(const std::filesystem::path& path);

// The file's text for the record.
std::string to_file_text(const Checkpoint& record);

}  // namespace detail

}  // namespace nivora::model
