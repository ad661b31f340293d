#include "utils/clock.h"

#include <cmath>
#include <thread>

namespace nivora::utils {

void Clock::sleep_seconds(double seconds)
{
    if (seconds > 0) {
        // Rounded up, so a wait "until t" always reaches t instead of
        // sleeping zero nanoseconds for ever on a fractional remainder.
        sleep(Duration(static_cast<Duration::rep>(std::ceil(seconds * 1e9))));
    }
}

TimePoint SystemClock::now() const { return std::chrono::system_clock::now(); }

double SystemClock::monotonic() const
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void SystemClock::sleep(Duration d)
{
    if (d.count() > 0) {
        std::this_thread::sleep_for(d);
    }
}

FakeClock::FakeClock(TimePoint start) : now_(start) {}

TimePoint FakeClock::now() const { return now_; }

double FakeClock::monotonic() const { return std::chrono::duration<double>(elapsed_).count(); }

void FakeClock::sleep(Duration d)
{
    if (d.count() > 0) {
        now_ += std::chrono::duration_cast<std::chrono::system_clock::duration>(d);
        elapsed_ += d;
    }
}

Clock& system_clock()
{
    static SystemClock clock;
    return clock;
}

std::tm local_tm(TimePoint t)
{
    const std::time_t tt = std::chrono::system_clock::to_time_t(t);
    std::tm out{};
#ifdef _WIN32
    localtime_s(&out, &tt);
#else
    localtime_r(&tt, &out);
#endif
    return out;
}

TimePoint from_local(int year, int month, int day, int hour, int minute, int second)
{
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&tm));
}

std::string format_local(TimePoint t, const char* pattern)
{
    const std::tm tm = local_tm(t);
    char buf[64];
    const size_t n = std::strftime(buf, sizeof buf, pattern, &tm);
    return std::string(buf, n);
}

std::string format_datetime(TimePoint t) { return format_local(t, "%Y-%m-%d %H:%M:%S"); }
std::string format_batch_id(TimePoint t) { return format_local(t, "%Y%m%d-%H%M%S"); }
std::string format_date_compact(TimePoint t) { return format_local(t, "%Y%m%d"); }
std::string format_date_iso(TimePoint t) { return format_local(t, "%Y-%m-%d"); }

}  // namespace nivora::utils
