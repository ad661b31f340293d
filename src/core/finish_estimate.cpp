#include "core/finish_estimate.h"

#include <algorithm>

namespace nivora::core {

double seconds_per_row(const PaceSample& pace, double interval_min, double interval_max)
{
    if (pace.rows >= MEASURED_ROWS_MIN && pace.seconds > 0) {
        return pace.seconds / static_cast<double>(pace.rows);
    }
    const double low = std::max(0.0, std::min(interval_min, interval_max));
    const double high = std::max(0.0, std::max(interval_min, interval_max));
    return (low + high) / 2 + CONTACT_SECONDS;
}

std::optional<FinishEstimate> estimate_finish(const BatchProgress& progress, const PaceSample& pace,
                                              double interval_min, double interval_max)
{
    long long rows_left = std::max(0LL, progress.total - progress.done);
    if (rows_left == 0) {
        return std::nullopt;
    }
    FinishEstimate out;
    if (progress.daily_limit > 0) {
        // Every row left may be a send, so the limit may come first.
        const long long sends_left = std::max(0LL, progress.daily_limit - progress.sent_today);
        if (sends_left < rows_left) {
            rows_left = sends_left;
            out.stops_at_limit = true;
        }
    }
    out.seconds_left = static_cast<double>(rows_left) * seconds_per_row(pace, interval_min, interval_max);
    return out;
}

}  // namespace nivora::core
