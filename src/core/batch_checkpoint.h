#pragma once

#include "core/model_names.h"
#include "core/run_state.h"
#include "utils/clock.h"

#include <filesystem>
#include <optional>
#include <string>

namespace nivora::core {

class Reporter;

// The checkpoint of the batch under way, written to its file and announced
// in the status panel ("进度已保存 hh:mm:ss").
class BatchCheckpoint {
public:
    BatchCheckpoint(std::filesystem::path path, const utils::Clock& clock, Reporter& reporter)
        : path_(std::move(path)), clock_(clock), reporter_(reporter)
    {
    }

    // None until the batch has decided between a new batch and a resume.
    bool active() const { return record_.has_value(); }
    void begin(Checkpoint record) { record_ = std::move(record); }
    Checkpoint& record() { return *record_; }
    const Checkpoint& record() const { return *record_; }

    // Throws when the file cannot be written.
    void write();
    // A pause must not fail because the data folder is briefly not writable.
    void write_quietly();
    // Both do nothing before the batch has a checkpoint.
    void mark_paused(const PauseReason& reason);
    void mark_running();

private:
    std::filesystem::path path_;
    const utils::Clock& clock_;
    Reporter& reporter_;
    std::optional<Checkpoint> record_;
};

}  // namespace nivora::core
