#include "core/events.h"

#include "utils/text.h"

namespace nivora::core {

namespace {

std::string number_text(long long n) { return std::to_string(n); }

std::string list_text(std::initializer_list<long long> numbers)
{
    std::string out = "[";
    for (const long long n : numbers) {
        out += (out.size() > 1 ? "," : "") + std::to_string(n);
    }
    return out + "]";
}

void add_if_set(FieldTexts& out, const char* key, const std::optional<std::string>& value)
{
    if (value) {
        out.emplace_back(key, *value);
    }
}

std::string pause_text(const PauseReason& reason)
{
    std::string text(name(reason.cause));
    return reason.message.empty() ? text : text + " " + reason.message;
}

std::string action_text(const ActionLine& action)
{
    return std::visit(overloaded{
                          [](const std::string& words) { return words; },
                          [](const PauseReason& reason) { return pause_text(reason); },
                      },
                      action);
}

std::string status_label(const RowRecorded& row) { return std::string(model::label(row.status)); }

FieldTexts status_fields(const StatusUpdate& x)
{
    FieldTexts out;
    if (x.action) {
        out.emplace_back("action", action_text(*x.action));
    }
    add_if_set(out, "current", x.current);
    add_if_set(out, "progress", x.progress);
    add_if_set(out, "result", x.result);
    add_if_set(out, "saved", x.saved);
    if (x.state) {
        out.emplace_back("state", name(*x.state));
    }
    add_if_set(out, "team", x.team);
    if (x.today) {
        out.emplace_back("today", number_text(x.today->success));
    }
    add_if_set(out, "verify", x.verify);
    return out;
}

// "finished" says whether the batch is over (false when it ended paused); it
// is absent when there was nothing to run.
FieldTexts finished_fields(const Finished& x)
{
    FieldTexts out;
    if (x.end != BatchEnd::NOTHING_TO_DO) {
        out.emplace_back("finished", x.end == BatchEnd::PAUSED ? "false" : "true");
    }
    out.emplace_back("success", number_text(x.today.success));
    out.emplace_back("total", number_text(x.total));
    return out;
}

}  // namespace

std::string kind_name(const Event& e)
{
    return std::visit(overloaded{
                          [](const LogLine&) { return "log"; },
                          [](const StatusUpdate&) { return "status"; },
                          [](const RowRecorded&) { return "row"; },
                          [](const BatchProgress&) { return "batch_progress"; },
                          [](const Paused&) { return "paused"; },
                          [](const Resumed&) { return "resumed"; },
                          [](const Finished&) { return "finished"; },
                          [](const RoundSummary&) { return "round_summary"; },
                          [](const TempDone&) { return "temp_done"; },
                          [](const RetryOffer&) { return "retry_offer"; },
                          [](const EngineError&) { return "error"; },
                          [](const NeedPlus&) { return "need_plus"; },
                          [](const HotkeyPause&) { return "hotkey_pause"; },
                          [](const HotkeyResume&) { return "hotkey_resume"; },
                      },
                      e);
}

FieldTexts field_texts(const Event& e)
{
    return std::visit(
        overloaded{
            [](const LogLine& x) {
                return FieldTexts{{"text", x.text}};
            },
            [](const StatusUpdate& x) { return status_fields(x); },
            [](const RowRecorded& x) {
                return FieldTexts{{"index", number_text(x.index)}, {"reason", x.reason}, {"status", status_label(x)}};
            },
            [](const BatchProgress& x) {
                return FieldTexts{{"daily_limit", number_text(x.daily_limit)},
                                  {"done", number_text(x.done)},
                                  {"sent_today", number_text(x.sent_today)},
                                  {"total", number_text(x.total)}};
            },
            [](const Paused& x) {
                return FieldTexts{{"reason", pause_text(x.reason)}};
            },
            [](const Finished& x) { return finished_fields(x); },
            [](const RoundSummary& x) {
                return FieldTexts{{"bad_number", number_text(x.bad_number)},
                                  {"failed", number_text(x.failed)},
                                  {"friends", number_text(x.friends)},
                                  {"not_found", number_text(x.not_found)},
                                  {"sent", number_text(x.sent)},
                                  {"skipped", number_text(x.skipped)}};
            },
            [](const TempDone& x) {
                return FieldTexts{{"failed", number_text(x.failed)},
                                  {"success", number_text(x.success)},
                                  {"total", number_text(x.total)}};
            },
            [](const RetryOffer& x) {
                FieldTexts fields{{"count", number_text(x.count)}};
                if (!x.held_back.empty()) {
                    fields.emplace_back("held_back", utils::join(x.held_back, "、"));
                }
                return fields;
            },
            [](const EngineError& x) {
                return FieldTexts{{"message", x.message}};
            },
            [](const NeedPlus& x) {
                const platform::Rect& r = x.rect;
                return FieldTexts{{"minutes", number_text(x.minutes)},
                                  {"rect", list_text({r.left, r.top, r.right, r.bottom})},
                                  {"size", list_text({r.width(), r.height()})}};
            },
            [](const auto&) { return FieldTexts{}; },
        },
        e);
}

std::string to_text(const Event& e)
{
    std::string line = kind_name(e);
    for (const auto& [key, value] : field_texts(e)) {
        line += " " + key + "=" + value;
    }
    return line;
}

void EventQueue::put(Event e)
{
    std::lock_guard guard(mutex_);
    events_.push_back(std::move(e));
}

std::optional<Event> EventQueue::try_take()
{
    std::lock_guard guard(mutex_);
    if (events_.empty()) {
        return std::nullopt;
    }
    Event e = std::move(events_.front());
    events_.pop_front();
    return e;
}

std::vector<Event> EventQueue::drain()
{
    std::lock_guard guard(mutex_);
    std::vector<Event> out(std::make_move_iterator(events_.begin()), std::make_move_iterator(events_.end()));
    events_.clear();
    return out;
}

std::size_t EventQueue::size() const
{
    std::lock_guard guard(mutex_);
    return events_.size();
}

}  // namespace nivora::core
