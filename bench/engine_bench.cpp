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

#include "timed_desktop.h"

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
namespace simwx = sim::wechat;

// CPU time of the process, in milliseconds.
double cpu_ms() { return bench::process_cpu() * 1000.0; }

// The simulator's OCR with the time spent in it counted.
class TimedOcr final : public wechat::OcrEngine {
public:
    TimedOcr(std::unique_ptr<wechat::OcrEngine> inner, bench::Total& spent) : inner_(std::move(inner)), spent_(spent) {}
    std::vector<wechat::OcrItem> read(const platform::Image& image) override
    {
        bench::Total wall;
        const bench::Span span(wall, spent_, bench::thread_cpu);
        return inner_->read(image);
    }

private:
    std::unique_ptr<wechat::OcrEngine> inner_;
    bench::Total& spent_;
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
    sim::SimDesktop desktop(clock, simwx::desktop_config(scenario));
    auto client = simwx::WeChatClient::launch(desktop, scenario);
    bench::Total ocr_cpu;
    TimedOcr ocr(std::make_unique<sim::SimOcr>(desktop, *client), ocr_cpu);
    bench::DesktopTime desktop_time;
    bench::TimedDesktop timed(desktop, desktop_time);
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
                                .make_port = core::make_actions_port_factory(timed, ocr, clock, random),
                                .clock = clock,
                                .random = random,
                                .config_path = utils::config_path(),
                                .checkpoint_path = utils::checkpoint_path()});
        scheduler.run_here();
        events = queue.drain().size();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpu_total = cpu_ms() - cpu_start;

    std::printf("rows: %d, applications sent: %zu, events: %zu\n", rows, client->applications().size(), events);
    std::printf("wall time: %.2f s, %.1f rows/s (%.1f ms per row); simulated time: %.0f s\n", seconds, rows / seconds,
                seconds * 1000.0 / rows, clock.monotonic());
    const double desktop_ms = desktop_time.cpu.seconds() * 1000.0;
    const double ocr_ms = ocr_cpu.seconds() * 1000.0;
    const double simulator = desktop_ms + ocr_ms;
    std::printf("CPU per row: %.2f ms in all; the engine %.2f ms, the simulator %.2f ms (desktop and drawing "
                "%.2f ms, its OCR %.2f ms), %.0f%% of the batch\n",
                cpu_total / rows, (cpu_total - simulator) / rows, simulator / rows, desktop_ms / rows, ocr_ms / rows,
                100.0 * simulator / cpu_total);
    std::printf("peak memory: %.1f MiB (%.1f MiB before the batch)\n", peak_mib(), before);
    std::error_code ec;
    fs::remove_all(home, ec);
    return 0;
}
