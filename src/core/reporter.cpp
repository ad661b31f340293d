#include "core/reporter.h"

namespace nivora::core {

void Reporter::log(const std::string& text)
{
    publish(LogLine{text});
    if (log_sink_) {
        log_sink_(text);
    }
}

void Reporter::log_error(const std::string& text)
{
    publish(LogLine{text});
    if (error_sink_) {
        error_sink_(text);
    } else if (log_sink_) {
        log_sink_(text);
    }
}

}  // namespace nivora::core
