#pragma once

#include "utils/clock.h"

#include <atomic>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <mutex>
#include <string_view>

namespace nivora::utils {

inline constexpr std::uintmax_t MAX_BYTES = 10485760;  // rotate a day file above this size
inline constexpr int KEEP_DAYS = 30;                   // delete log files older than this

// The daily log: logs/Nivora_YYYYMMDD.log, one line per message. Shared by
// every thread; one lock makes rotate-and-append indivisible. Logging never
// disturbs its caller: file errors lose the line and nothing else.
class Logger {
public:
    // Removes old log files once, at creation.
    Logger(std::filesystem::path dir, Clock& clock, bool debug);

    void info(std::string_view message);
    void debug(std::string_view message);
    void error(std::string_view message);
    void error(std::string_view message, const std::exception& exc);
    void operator()(std::string_view message) { info(message); }

    // Debug output may be switched on later, never off.
    void enable_debug() { debug_enabled_ = true; }
    bool debug_enabled() const { return debug_enabled_; }

    // The day file a write at t goes to.
    std::filesystem::path file_for(TimePoint t) const;
    std::filesystem::path current_path() const;

private:
    void write(std::string_view level, std::string_view message);
    void clean_up();

    std::filesystem::path dir_;
    Clock& clock_;
    std::atomic<bool> debug_enabled_;
    mutable std::mutex lock_;
    std::filesystem::path current_;
};

// The process logger over logs_dir() and the real clock, made on first call.
// A later call with debug true switches debug lines on.
Logger& get_logger(bool debug = false);

}  // namespace nivora::utils
