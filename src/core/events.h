#pragma once

#include "core/run_state.h"
#include "data/daily_count.h"
#include "model/row.h"
#include "platform/desktop.h"

#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace nivora::core {

using data::DailyCount;

// The engine's events, one struct per kind. States, pauses, ends and counts
// are typed; the window and the headless runner give them their words. Each
// event also has a text form (its kind and its fields as key=value, keys in
// alphabetical order, typed values by their internal names) for logs and
// benchmarks.

// A line for the log.
struct LogLine {
    std::string text;
};

// What the action row says: the engine's words for the step under way, or a
// pause, which the window words itself.
using ActionLine = std::variant<std::string, PauseReason>;

// New lines for the status panel; only the fields set change.
struct StatusUpdate {
    std::optional<ActionLine> action;
    std::optional<std::string> current;
    std::optional<std::string> progress;
    std::optional<std::string> result;
    std::optional<std::string> saved;
    std::optional<RunState> state;
    // Today's successes and, among them, the applications sent.
    std::optional<DailyCount> today;
    std::optional<std::string> verify;
    // The team's figures for today; set only in team mode.
    std::optional<std::string> team;
};

// A row's outcome is recorded.
struct RowRecorded {
    long long index = 0;
    std::string reason;
    model::Status status = model::Status::PENDING;
};

// How far the batch is: rows of this batch done of its total, and today's
// sends against the daily limit (0 = no limit), for the progress bars.
struct BatchProgress {
    long long daily_limit = 0;
    long long done = 0;
    long long sent_today = 0;
    long long total = 0;
};

// The batch waits in a pause (or ended paused).
struct Paused {
    PauseReason reason;
};

struct Resumed {};

// The batch ended, how, and today's count at its end.
struct Finished {
    BatchEnd end = BatchEnd::ALL_DONE;
    DailyCount today;
    long long daily_limit = 0;  // 0 = none
    long long total = 0;        // rows in the input table
};

// What the rows of the batch came to, at its end: every row in the output
// ledger since the batch began, temporary rows included.
struct RoundSummary {
    long long sent = 0;
    long long friends = 0;
    long long not_found = 0;
    long long bad_number = 0;  // bad numbers and rows that failed the checks
    long long failed = 0;
    long long skipped = 0;

    long long rows() const { return sent + friends + not_found + bad_number + failed + skipped; }
    bool operator==(const RoundSummary&) const = default;
};

// The temporary table's rows are all done.
struct TempDone {
    long long failed = 0;
    long long success = 0;
    long long total = 0;
};

// Rows that failed for a passing reason may be tried again.
struct RetryOffer {
    long long count = 0;
    // Contacts that may have been sent to: left out of the retry, named for the user.
    std::vector<std::string> held_back;
};

// The batch ended with an unexpected failure.
struct EngineError {
    std::string message;
};

// "+" was not recognised: the user is asked to click it inside `rect`.
struct NeedPlus {
    platform::Rect rect;
    long long minutes = 0;
};

// F9 pressed while running / while paused.
struct HotkeyPause {};
struct HotkeyResume {};

using Event = std::variant<LogLine, StatusUpdate, RowRecorded, BatchProgress, Paused, Resumed, Finished, RoundSummary,
                           TempDone, RetryOffer, EngineError, NeedPlus, HotkeyPause, HotkeyResume>;

// Calls the overload that takes the variant's current struct.
template <typename... Fs> struct overloaded : Fs... {
    using Fs::operator()...;
};
template <typename... Fs> overloaded(Fs...) -> overloaded<Fs...>;

using FieldTexts = std::vector<std::pair<std::string, std::string>>;

// The event's kind as its text form names it ("status", "need_plus", ...).
std::string kind_name(const Event& e);
// The fields that are set, as texts in alphabetical key order: numbers in
// decimal, booleans as true/false, lists as [1,2,3], a row's status by its
// label, other typed values by their internal names.
FieldTexts field_texts(const Event& e);
// The kind, then " key=value" per field.
std::string to_text(const Event& e);

// The thread-safe FIFO between the worker (and the key thread) and the UI.
class EventQueue {
public:
    void put(Event e);
    std::optional<Event> try_take();
    std::vector<Event> drain();
    std::size_t size() const;

private:
    mutable std::mutex mutex_;
    std::deque<Event> events_;
};

namespace detail {

// The first event of the given kind, or nothing.
template <typename Kind> const Kind* find_event(const std::vector<Event>& events)
{
    for (const auto& e : events) {
        if (const auto* found = std::get_if<Kind>(&e)) {
            return found;
        }
    }
    return nullptr;
}

}  // namespace detail

}  // namespace nivora::core
