#include "model/checkpoint.h"

#include "utils/atomic_file.h"
#include "utils/json_util.h"
#include "utils/paths.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace nivora::model {

namespace fs = std::filesystem;
using utils::Json;

namespace {

struct StatusText {
    BatchStatus status;
    std::string_view text;
};

constexpr StatusText STATUS_TEXTS[] = {
    {BatchStatus::IDLE, "idle"},
    {BatchStatus::RUNNING, "running"},
    {BatchStatus::PAUSED, "paused"},
    {BatchStatus::FINISHED, "finished"},
};

std::string_view to_text(BatchStatus status)
{
    for (const auto& [s, text] : STATUS_TEXTS) {
        if (s == status) {
            return text;
        }
    }
    return "idle";
}

BatchStatus batch_status_from_text(std::string_view text)
{
    for (const auto& [s, t] : STATUS_TEXTS) {
        if (t == text) {
            return s;
        }
    }
    return BatchStatus::IDLE;
}

}  // namespace

long long Checkpoint::done_count() const { return std::clamp(current_index - 1, 0LL, std::max(total, 0LL)); }

Checkpoint new_batch(long long total, const utils::Clock& clock)
{
    const auto now = clock.now();
    Checkpoint c;
    c.batch_id = utils::format_batch_id(now);
    c.started_at = utils::format_datetime(now);
    c.saved_at = c.started_at;
    c.current_index = 1;
    c.total = total;
    c.status = BatchStatus::RUNNING;
    return c;
}

namespace {

// Text fields: a missing or null value keeps the default.
std::string text_field(const Json& obj, const char* key, std::string fallback)
{
    const auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) {
        return fallback;
    }
    return utils::json_text(*it);
}

// Whole-number fields: missing, null or 0 give the fallback; a value that
// holds no number makes the whole file unreadable.
std::optional<long long> number_field(const Json& obj, const char* key, long long fallback)
{
    const auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) {
        return fallback;
    }
    const auto n = utils::whole_number(*it);
    if (!n) {
        return std::nullopt;
    }
    return *n == 0 ? fallback : *n;
}

}  // namespace

std::optional<Checkpoint> load(const fs::path& path)
{
    const auto parsed = utils::read_json_object(path);
    if (!parsed) {
        return std::nullopt;
    }
    const Json& obj = *parsed;
    Checkpoint c;
    const auto current = number_field(obj, "current_index", 1);
    const auto total = number_field(obj, "total", 0);
    const auto start_row = number_field(obj, "output_start_row", 0);
    if (!current || !total || !start_row) {
        return std::nullopt;
    }
    c.batch_id = text_field(obj, "batch_id", "");
    c.current_index = *current;
    c.total = *total;
    c.status = batch_status_from_text(text_field(obj, "status", "idle"));
    c.paused_reason = text_field(obj, "paused_reason", "");
    c.saved_at = text_field(obj, "saved_at", "");
    c.started_at = text_field(obj, "started_at", "");
    c.output_start_row = *start_row;
    return c;
}

std::string detail::to_file_text(const Checkpoint& c)
{
    Json obj = Json::object();
    obj["batch_id"] = c.batch_id;
    obj["current_index"] = c.current_index;
    obj["total"] = c.total;
    obj["status"] = std::string(to_text(c.status));
    obj["paused_reason"] = c.paused_reason;
    obj["saved_at"] = c.saved_at;
    obj["started_at"] = c.started_at;
    obj["output_start_row"] = c.output_start_row;
    return utils::dump_json(obj);
}

void save(Checkpoint& record, const fs::path& path, const utils::Clock& clock)
{
    if (path.has_parent_path()) {
        fs::create_directories(path.parent_path());
    }
    record.saved_at = utils::format_datetime(clock.now());
    utils::atomic_write(path, detail::to_file_text(record));
}

void detail::clear(const fs::path& path)
{
    std::error_code ignored;
    fs::remove(path, ignored);
    fs::remove(utils::tmp_path_for(path), ignored);
}

}  // namespace nivora::model
