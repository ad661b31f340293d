#include "core/batch_checkpoint.h"

#include "core/reporter.h"

namespace nivora::core {

void BatchCheckpoint::write()
{
    save(*record_, path_, clock_);
    const std::string& at = record_->saved_at;
    reporter_.status({.saved = at.size() >= 8 ? "进度已保存 " + at.substr(at.size() - 8) : std::string("进度已保存")});
}

void BatchCheckpoint::write_quietly()
{
    try {
        write();
    } catch (const std::exception&) {
    }
}

void BatchCheckpoint::mark_paused(const PauseReason& reason)
{
    if (!record_) {
        return;
    }
    record_->status = BatchStatus::PAUSED;
    record_->paused_reason = record_text(reason);
    write_quietly();
}

void BatchCheckpoint::mark_running()
{
    if (!record_) {
        return;
    }
    record_->status = BatchStatus::RUNNING;
    record_->paused_reason.clear();
    write_quietly();
}

}  // namespace nivora::core
