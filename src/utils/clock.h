#pragma once

#include <chrono>
#include <ctime>
#include <string>

namespace nivora::utils {

using TimePoint = std::chrono::system_clock::time_point;
using Duration = std::chrono::nanoseconds;

// Every wait, poll and timestamp goes through a Clock so that tests can run a
// day of pacing in milliseconds.
class Clock {
public:
    virtual ~Clock() = default;
    // Wall-clock time; turned into local time for files and logs.
    virtual TimePoint now() const = 0;
    // Monotonic seconds since an arbitrary start, for budgets and timeouts.
    virtual double monotonic() const = 0;
    virtual void sleep(Duration d) = 0;

    void sleep_seconds(double seconds);
};

class SystemClock final : public Clock {
public:
    TimePoint now() const override;
    double monotonic() const override;
    void sleep(Duration d) override;
};

// Starts at a given moment and moves only when slept on or advanced.
class FakeClock final : public Clock {
public:
    explicit FakeClock(TimePoint start);
    TimePoint now() const override;
    double monotonic() const override;
    void sleep(Duration d) override;
    void advance(Duration d) { sleep(d); }

private:
    TimePoint now_;
    Duration elapsed_{};
};

// The process-wide real clock.
Clock& system_clock();

std::tm local_tm(TimePoint t);
// Inverse of local_tm for tests and date arithmetic: a local calendar moment.
TimePoint from_local(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);

// "YYYY-MM-DD HH:MM:SS", the form of every time in files and logs.
std::string format_datetime(TimePoint t);
// "YYYYMMDD-HHMMSS", the form of batch ids.
std::string format_batch_id(TimePoint t);
// "YYYYMMDD".
std::string format_date_compact(TimePoint t);
// "YYYY-MM-DD".
std::string format_date_iso(TimePoint t);
// strftime over local time, for the few other forms callers need.
std::string format_local(TimePoint t, const char* pattern);

}  // namespace nivora::utils
