#pragma once

// Time spent inside the simulated desktop, for the benchmarks that tell the
// simulator's cost apart from the engine's.

#include "platform/desktop.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <time.h>
#include <vector>

namespace nivora::bench {

inline double cpu_seconds(clockid_t id)
{
    timespec t{};
    clock_gettime(id, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

inline double process_cpu() { return cpu_seconds(CLOCK_PROCESS_CPUTIME_ID); }
inline double thread_cpu() { return cpu_seconds(CLOCK_THREAD_CPUTIME_ID); }

inline double wall_seconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A sum of seconds written by the batch's thread and read by the main one.
class Total {
public:
    void add(double seconds) { nanos_ += static_cast<std::int64_t>(seconds * 1e9); }
    double seconds() const { return static_cast<double>(nanos_.load()) / 1e9; }

private:
    std::atomic<std::int64_t> nanos_{0};
};

// Adds the wall and CPU time of a scope to two totals.
class Span {
public:
    Span(Total& wall, Total& cpu, double (*cpu_now)())
        : wall_(wall), cpu_(cpu), cpu_now_(cpu_now), wall_start_(wall_seconds()), cpu_start_(cpu_now())
    {
    }
    ~Span()
    {
        wall_.add(wall_seconds() - wall_start_);
        cpu_.add(cpu_now_() - cpu_start_);
    }
    Span(const Span&) = delete;
    Span& operator=(const Span&) = delete;

private:
    Total& wall_;
    Total& cpu_;
    double (*cpu_now_)();
    double wall_start_;
    double cpu_start_;
};

// Wall and CPU time of the calls into a desktop; captures also on their own.
struct DesktopTime {
    Total wall;
    Total cpu;
    Total capture_wall;
    std::atomic<int> captures{0};
};

// The simulated desktop with the time spent inside it counted (the calling
// thread's CPU: the simulator draws on the batch's thread).
class TimedDesktop final : public platform::Desktop {
public:
    TimedDesktop(platform::Desktop& inner, DesktopTime& time) : inner_(inner), time_(time) {}

    std::vector<platform::WindowId> top_windows() override
    {
        return call([&] { return inner_.top_windows(); });
    }
    bool is_window(platform::WindowId w) override
    {
        return call([&] { return inner_.is_window(w); });
    }
    bool is_visible(platform::WindowId w) override
    {
        return call([&] { return inner_.is_visible(w); });
    }
    bool is_minimized(platform::WindowId w) override
    {
        return call([&] { return inner_.is_minimized(w); });
    }
    std::string window_title(platform::WindowId w) override
    {
        return call([&] { return inner_.window_title(w); });
    }
    std::optional<platform::Rect> window_rect(platform::WindowId w) override
    {
        return call([&] { return inner_.window_rect(w); });
    }
    std::optional<platform::Rect> restored_rect(platform::WindowId w) override
    {
        return call([&] { return inner_.restored_rect(w); });
    }
    platform::WindowId window_owner(platform::WindowId w) override
    {
        return call([&] { return inner_.window_owner(w); });
    }
    bool has_caption(platform::WindowId w) override
    {
        return call([&] { return inner_.has_caption(w); });
    }
    std::string process_image(platform::WindowId w) override
    {
        return call([&] { return inner_.process_image(w); });
    }
    platform::WindowId foreground() override
    {
        return call([&] { return inner_.foreground(); });
    }
    bool set_foreground(platform::WindowId w) override
    {
        return call([&] { return inner_.set_foreground(w); });
    }
    bool bring_to_top(platform::WindowId w) override
    {
        return call([&] { return inner_.bring_to_top(w); });
    }
    bool switch_to(platform::WindowId w) override
    {
        return call([&] { return inner_.switch_to(w); });
    }
    bool restore(platform::WindowId w) override
    {
        return call([&] { return inner_.restore(w); });
    }
    bool set_topmost(platform::WindowId w, bool on) override
    {
        return call([&] { return inner_.set_topmost(w, on); });
    }
    bool post_close(platform::WindowId w) override
    {
        return call([&] { return inner_.post_close(w); });
    }
    platform::DpiAwareness set_dpi_awareness() override
    {
        return call([&] { return inner_.set_dpi_awareness(); });
    }
    std::optional<int> screen_dpi() override
    {
        return call([&] { return inner_.screen_dpi(); });
    }
    std::optional<int> system_dpi() override
    {
        return call([&] { return inner_.system_dpi(); });
    }
    std::optional<int> window_dpi(platform::WindowId w) override
    {
        return call([&] { return inner_.window_dpi(w); });
    }
    std::optional<platform::Size> screen_size() override
    {
        return call([&] { return inner_.screen_size(); });
    }
    std::optional<platform::Rect> work_area() override
    {
        return call([&] { return inner_.work_area(); });
    }
    platform::Rect virtual_screen() override
    {
        return call([&] { return inner_.virtual_screen(); });
    }
    std::optional<platform::FrameMetrics> frame_metrics(int dpi) override
    {
        return call([&] { return inner_.frame_metrics(dpi); });
    }
    platform::Image capture(const platform::Rect& r) override
    {
        ++time_.captures;
        const double start = wall_seconds();
        auto image = call([&] { return inner_.capture(r); });
        time_.capture_wall.add(wall_seconds() - start);
        return image;
    }
    std::optional<platform::Point> cursor_pos() override
    {
        return call([&] { return inner_.cursor_pos(); });
    }
    bool set_cursor_pos(platform::Point p) override
    {
        return call([&] { return inner_.set_cursor_pos(p); });
    }
    void left_click(platform::Point p) override
    {
        call([&] { inner_.left_click(p); });
    }
    void wheel(int notches) override
    {
        call([&] { inner_.wheel(notches); });
    }
    void type_char(char32_t c) override
    {
        call([&] { inner_.type_char(c); });
    }
    void send_key(platform::Key k) override
    {
        call([&] { inner_.send_key(k); });
    }
    std::optional<bool> key_down(int vk) override
    {
        return call([&] { return inner_.key_down(vk); });
    }
    std::optional<bool> left_pressed_since_last_call() override
    {
        return call([&] { return inner_.left_pressed_since_last_call(); });
    }
    std::optional<std::string> clipboard_text() override
    {
        return call([&] { return inner_.clipboard_text(); });
    }
    bool set_clipboard_text(const std::string& text) override
    {
        return call([&] { return inner_.set_clipboard_text(text); });
    }
    bool is_file_open_elsewhere(const std::string& path) override
    {
        return call([&] { return inner_.is_file_open_elsewhere(path); });
    }
    bool open_with_default_program(const std::string& path) override
    {
        return call([&] { return inner_.open_with_default_program(path); });
    }
    platform::OsInfo os_info() override
    {
        return call([&] { return inner_.os_info(); });
    }

private:
    template <class F> auto call(F&& f) -> decltype(f())
    {
        const Span span(time_.wall, time_.cpu, thread_cpu);
        return f();
    }

    platform::Desktop& inner_;
    DesktopTime& time_;
};

}  // namespace nivora::bench
