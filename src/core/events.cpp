#include "core/events.h"

namespace nivora::core {

std::string to_text(const EventValue& v)
{
    if (const auto* s = std::get_if<std::string>(&v)) {
        return *s;
    }
    if (const auto* n = std::get_if<long long>(&v)) {
        return std::to_string(*n);
    }
    if (const auto* b = std::get_if<bool>(&v)) {
        return *b ? "true" : "false";
    }
    std::string out = "[";
    for (const long long n : std::get<std::vector<long long>>(v)) {
        out += (out.size() > 1 ? "," : "") + std::to_string(n);
    }
    return out + "]";
}

const std::string* Event::text(const std::string& key) const
{
    const auto it = fields.find(key);
    return it == fields.end() ? nullptr : std::get_if<std::string>(&it->second);
}

std::optional<long long> Event::number(const std::string& key) const
{
    const auto it = fields.find(key);
    if (it == fields.end()) {
        return std::nullopt;
    }
    const auto* n = std::get_if<long long>(&it->second);
    return n ? std::optional(*n) : std::nullopt;
}

std::optional<bool> Event::flag(const std::string& key) const
{
    const auto it = fields.find(key);
    if (it == fields.end()) {
        return std::nullopt;
    }
    const auto* b = std::get_if<bool>(&it->second);
    return b ? std::optional(*b) : std::nullopt;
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
