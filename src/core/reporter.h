#pragma once

#include "core/events.h"
#include "core/wechat_port.h"

#include <string>

namespace nivora::core {

// Puts the engine's events on the queue; log lines also go to the log sink,
// errors to the error sink (the log sink when there is none).
class Reporter {
public:
    Reporter(EventQueue& queue, LineSink log_sink, LineSink error_sink = {})
        : queue_(queue), log_sink_(std::move(log_sink)), error_sink_(std::move(error_sink))
    {
    }

    void publish(Event event) { queue_.put(std::move(event)); }
    void log(const std::string& text);
    void log_error(const std::string& text);
    void status(StatusUpdate update) { publish(std::move(update)); }

private:
    EventQueue& queue_;
    LineSink log_sink_;
    LineSink error_sink_;
};

}  // namespace nivora::core
