#pragma once

#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace nivora::core {

// A field of an event: text, whole number, boolean or list of whole numbers.
using EventValue = std::variant<std::string, long long, bool, std::vector<long long>>;
using EventFields = std::map<std::string, EventValue>;

// A field as one line of text: texts as they are, numbers in decimal,
// booleans as true/false, lists as [1,2,3].
std::string to_text(const EventValue& v);

// One record on the main window's queue: a kind and its fields.
struct Event {
    std::string kind;
    EventFields fields;

    const std::string* text(const std::string& key) const;
    std::optional<long long> number(const std::string& key) const;
    std::optional<bool> flag(const std::string& key) const;
};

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

inline const Event* find_event(const std::vector<Event>& events, const std::string& kind)
{
    for (const auto& e : events) {
        if (e.kind == kind) {
            return &e;
        }
    }
    return nullptr;
}

}  // namespace nivora::core
