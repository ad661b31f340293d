#pragma once

#include "platform/desktop.h"

#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace nivora::core {

// The engine's events, one struct per kind. Each has a text form (its kind
// and its fields as key=value, keys in alphabetical order) that the headless
// runner prints and the tests read, so the names are part of that form.

// A line for the log.
struct LogLine {
    std::string text;
};

// New texts for the status panel; only the fields set change.
struct StatusUpdate {
    std::optional<std::string> action;
    std::optional<std::string> current;
    std::optional<std::string> progress;
    std::optional<std::string> result;
    std::optional<std::string> saved;
    std::optional<std::string> state;
    std::optional<std::string> today;
    std::optional<std::string> verify;
    // The team's figures for today; set only in team mode.
    std::optional<std::string> team;
};

// A row's outcome is recorded.
struct RowRecorded {
    long long index = 0;
    std::string reason;
    std::string status;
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
    std::string reason;
};

struct Resumed {};

// The batch ended. `finished` is false when it ended paused, and unset when
// there was nothing to run.
struct Finished {
    std::optional<bool> finished;
    long long success = 0;
    long long total = 0;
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

using Event = std::variant<LogLine, StatusUpdate, RowRecorded, BatchProgress, Paused, Resumed, Finished, TempDone,
                           RetryOffer, EngineError, NeedPlus, HotkeyPause, HotkeyResume>;

// Calls the overload that takes the variant's current struct.
template <typename... Fs> struct overloaded : Fs... {
    using Fs::operator()...;
};
template <typename... Fs> overloaded(Fs...) -> overloaded<Fs...>;

using FieldTexts = std::vector<std::pair<std::string, std::string>>;

// The event's kind as its text form names it ("status", "need_plus", ...).
std::string kind_name(const Event& e);
// The fields that are set, as texts in alphabetical key order: numbers in
// decimal, booleans as true/false, lists as [1,2,3].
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
