#include "utils/logger.h"

#include "utils/error_text.h"
#include "utils/paths.h"

#include <fstream>
#include <string>

namespace nivora::utils {

namespace fs = std::filesystem;

Logger::Logger(fs::path dir, Clock& clock, bool debug) : dir_(std::move(dir)), clock_(clock), debug_enabled_(debug)
{
    clean_up();
}

fs::path Logger::file_for(TimePoint t) const { return dir_ / ("Nivora_" + format_date_compact(t) + ".log"); }

fs::path Logger::current_path() const
{
    std::lock_guard guard(lock_);
    return current_;
}

void Logger::info(std::string_view message) { write("INFO", message); }

void Logger::debug(std::string_view message)
{
    if (debug_enabled_) {
        write("DEBUG", message);
    }
}

void Logger::error(std::string_view message) { write("ERROR", message); }

void Logger::error(std::string_view message, const std::exception& exc)
{
    std::string text(message);
    text += '\n';
    text += describe_error(exc);
    write("ERROR", text);
}

void Logger::write(std::string_view level, std::string_view message)
{
    try {
        std::lock_guard guard(lock_);
        const TimePoint now = clock_.now();
        current_ = file_for(now);

        std::error_code ec;
        if (fs::exists(current_, ec) && fs::file_size(current_, ec) > MAX_BYTES && !ec) {
            fs::path rotated = current_.parent_path() / (current_.stem().string() + "_" + format_local(now, "%H%M%S") +
                                                         current_.extension().string());
            fs::rename(current_, rotated, ec);
        }

        std::string line = format_datetime(now);
        line += " [";
        line += level;
        line += "] ";
        line += message;
        line += '\n';
        std::ofstream out(current_, std::ios::binary | std::ios::app);
        out.write(line.data(), static_cast<std::streamsize>(line.size()));
    } catch (...) {
        // A lost log line must never become the caller's problem.
    }
}

void Logger::clean_up()
{
    try {
        const auto now = clock_.now();
        const auto limit = std::chrono::hours(24 * KEEP_DAYS);
        for (const auto& entry : fs::directory_iterator(dir_)) {
            const std::string name = path_text(entry.path().filename());
            if (!name.starts_with("Nivora_") || name.find(".log") == std::string::npos) {
                continue;
            }
            if (!entry.is_regular_file()) {
                continue;
            }
            const auto modified = std::chrono::file_clock::to_sys(entry.last_write_time());
            if (now - modified > limit) {
                fs::remove(entry.path());
            }
        }
    } catch (...) {
        // Clean-up is a courtesy: stop quietly on the first problem.
    }
}

namespace {

fs::path default_logs_dir()
{
    try {
        return logs_dir();
    } catch (...) {
        // An unusable root loses the log lines, not the program.
        return fs::path("logs");
    }
}

}  // namespace

Logger& get_logger(bool debug)
{
    static Logger logger(default_logs_dir(), system_clock(), debug);
    if (debug) {
        logger.enable_debug();
    }
    return logger;
}

}  // namespace nivora::utils
