#pragma once

#include "core/events.h"

#include <optional>

// When a batch is expected to end, from its progress, the pace measured so
// far in this run and the interval settings.
namespace nivora::core {

// A contact's own cost besides the interval (search, form, checks), used
// until the run has measured its own pace.
inline constexpr double CONTACT_SECONDS = 20.0;
// Rows a run must have done before its measured pace is trusted.
inline constexpr long long MEASURED_ROWS_MIN = 2;

struct PaceSample {
    double seconds = 0;  // running time only, pauses left out
    long long rows = 0;  // rows done in that time
};

struct FinishEstimate {
    double seconds_left = 0;
    // The daily limit ends the day before the batch is through.
    bool stops_at_limit = false;
};

// Seconds per row: the measured pace once it covers enough rows, else the
// interval's middle plus a contact's own cost.
double seconds_per_row(const PaceSample& pace, double interval_min, double interval_max);

// None when the batch has nothing left (or no size yet).
std::optional<FinishEstimate> estimate_finish(const BatchProgress& progress, const PaceSample& pace,
                                              double interval_min, double interval_max);

}  // namespace nivora::core
