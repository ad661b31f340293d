// The engine's own cost per row: a whole batch against the simulated client,
// its waits free on a fake clock, the simulator's OCR reading what the client
// drew, human-like input off. Most of the batch's time is the simulator's
// (drawing the client's windows for each capture, matching captures in its
// OCR), not the engine's: every call into the simulated desktop and its OCR is
// timed, and the engine's share (the scheduler, the actions, the locator, the
// Excel saves) is what remains. CPU time throughout: the machine is shared.
//
//   engine_bench [rows]    prints the engine's and the simulator's time per
//                          row, rows per second and peak memory
//
// Not a test: the figures depend on the machine.

#include "core/actions_port.h"
#include "core/scheduler.h"
#include "data/config.h"
#include "data/excel_io.h"
#include "sim/sim_desktop.h"
#include "sim/sim_ocr.h"
#include "sim/wechat/client.h"
#include "utils/clock.h"
#include "utils/paths.h"
#include "utils/random.h"
#include "wechat/ocr.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace nivora;
namespace simwx = platform::sim::wechat;

// CPU time of the process: the batch runs on this thread alone.
double cpu_ms()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Adds the CPU time of a scope to a total.
class Span {
public:
    explicit Span(double& total) : total_(total), start_(cpu_ms()) {}
    ~Span() { total_ += cpu_ms() - start_; }
    Span(const Span&) = delete;
    Span& operator=(const Span&) = delete;

private:
    double& total_;
    double start_;
};

// The simulated desktop with the time spent inside it counted.
class TimedDesktop final : public platform::Desktop {
public:
    explicit TimedDesktop(platform::Desktop& inner) : inner_(inner) {}
    double spent_ms() const { return spent_; }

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
        return call([&] { return inner_.capture(r); });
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
        const Span span(spent_);
        return f();
    }

    platform::Desktop& inner_;
    double spent_ = 0;
};

// The simulator's OCR with the time spent in it counted.
class TimedOcr final : public wechat::OcrEngine {
public:
    TimedOcr(std::unique_ptr<wechat::OcrEngine> inner, double& spent) : inner_(std::move(inner)), spent_(spent) {}
    std::vector<wechat::OcrItem> read(const platform::Image& image) override
    {
        const Span span(spent_);
        return inner_->read(image);
    }

private:
    std::unique_ptr<wechat::OcrEngine> inner_;
    double& spent_;
};

double peak_mib()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

}  // namespace

int main(int argc, char** argv)
{
    const int rows = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;
    const fs::path home = fs::temp_directory_path() / ("nivora-engine-bench-" + std::to_string(getpid()));
    fs::create_directories(home);
    setenv("NIVORA_HOME", home.c_str(), 1);

    // Seven in ten strangers, the rest friends and numbers nobody has.
    simwx::Scenario scenario;
    scenario.name = "bench";
    scenario.tags = {"客户"};
    std::vector<data::InputRecord> input;
    for (int i = 0; i < rows; ++i) {
        const std::string phone = std::to_string(13000000000LL + i * 7919LL);
        const std::string name = "联系人" + std::to_string(i + 1);
        input.push_back({"公司" + std::to_string(i % 97), name, phone, "", ""});
        if (i % 10 < 7) {
            scenario.directory.push_back({.phone = phone, .kind = simwx::PersonKind::STRANGER, .nickname = name});
        } else if (i % 10 < 9) {
            scenario.directory.push_back({.phone = phone,
                                          .kind = simwx::PersonKind::FRIEND,
                                          .nickname = name,
                                          .remark = name,
                                          .tags = {"客户"}});
        }
    }
    data::write_input_rows(home / "data" / u8"输入数据.xlsx", input);

    data::Settings settings;
    settings.humanize = false;
    settings.interval_min = 5;
    settings.interval_max = 5;

    utils::FakeClock clock(utils::from_local(2026, 12, 15, 8, 0, 0));
    platform::sim::SimDesktop desktop(clock, simwx::desktop_config(scenario));
    auto client = simwx::WeChatClient::launch(desktop, scenario);
    double ocr_ms = 0;
    wechat::set_ocr_engine(std::make_unique<TimedOcr>(std::make_unique<wechat::SimOcr>(desktop, *client), ocr_ms));
    TimedDesktop timed(desktop);
    auto random = std::make_shared<utils::Random>(7);
    core::EventQueue queue;
    std::size_t events = 0;
    const double before = peak_mib();
    const auto start = std::chrono::steady_clock::now();
    const double cpu_start = cpu_ms();
    {
        core::Scheduler scheduler(
            settings, queue, {},
            core::SchedulerDeps{.desktop = timed,
                                .make_port = core::make_actions_port_factory(timed, clock, random),
                                .clock = clock,
                                .random = random,
                                .config_path = utils::config_path(),
                                .checkpoint_path = utils::checkpoint_path()});
        scheduler.run_here();
        events = queue.drain().size();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpu_total = cpu_ms() - cpu_start;
    wechat::set_ocr_engine(nullptr);

    std::printf("rows: %d, applications sent: %zu, events: %zu\n", rows, client->applications().size(), events);
    std::printf("wall time: %.2f s, %.1f rows/s (%.1f ms per row); simulated time: %.0f s\n", seconds, rows / seconds,
                seconds * 1000.0 / rows, clock.monotonic());
    const double simulator = timed.spent_ms() + ocr_ms;
    std::printf("CPU per row: %.2f ms in all; the engine %.2f ms, the simulator %.2f ms (desktop and drawing "
                "%.2f ms, its OCR %.2f ms), %.0f%% of the batch\n",
                cpu_total / rows, (cpu_total - simulator) / rows, simulator / rows, timed.spent_ms() / rows,
                ocr_ms / rows, 100.0 * simulator / cpu_total);
    std::printf("peak memory: %.1f MiB (%.1f MiB before the batch)\n", peak_mib(), before);
    std::error_code ec;
    fs::remove_all(home, ec);
    return 0;
}
