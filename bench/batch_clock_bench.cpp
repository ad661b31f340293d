// What a contact costs on the real clock, against the waits the engine itself
// asks for. A short batch (plain contacts, one already a friend, one number
// nobody has) runs against the simulated client as the product paces it: the
// system clock, the product's OCR engine reading the client's drawn pixels,
// human-like input, the configured waits, only the interval between contacts
// lowered to the demo's 5-10 s so that the run takes two or three minutes.
//
// Every sleep the engine requests through its clock is counted as a mandated
// wait (the interval, the settle and poll waits, the pacing of the human-like
// input). A contact runs from the status line that names it to the one that
// names the next (so its interval is inside it); the ratio wall / mandated
// waits is what the engine adds on top of what it chose to wait. The rest of
// the wall time is split into:
//   - oversleep: how much longer the sleeps took than asked (many short
//     sleeps pace the mouse and the keys);
//   - the OCR engine: wall and CPU (the whole process's CPU while it reads,
//     its thread pool included);
//   - the simulator: wall and CPU of every call into the simulated desktop,
//     mostly drawing the client's windows for captures, a cost the real
//     desktop does not have (a real capture is a copy of pixels), so the ratio
//     is also given with the simulator's wall time taken out;
//   - the rest: the engine itself (scheduler, actions, locator, Excel saves).
// CPU times stand beside wall times because the machine is shared: a wall
// time well above its CPU time is time spent waiting for a core.
//
//   batch_clock_bench [events-file]
//                        runs the batch and prints a line per contact, the
//                        means per kind of contact, the load of the machine
//                        and the peak memory of the process; every engine
//                        event goes to the events file when one is given
//
// Not a test: the figures depend on the machine and its load.

#include "timed_desktop.h"

#include "core/actions_port.h"
#include "core/events.h"
#include "core/scheduler.h"
#include "data/config.h"
#include "data/excel_io.h"
#include "sim/sim_desktop.h"
#include "sim/wechat/client.h"
#include "utils/clock.h"
#include "utils/paths.h"
#include "utils/random.h"
#include "wechat/ocr.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <variant>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace nivora;
using bench::process_cpu;
using bench::Span;
using bench::thread_cpu;
using bench::Total;
using bench::wall_seconds;
namespace simwx = sim::wechat;

struct Counters {
    Total mandated;  // sleeps the engine asked for
    Total slept;     // what those sleeps really took
    Total ocr_wall;
    Total ocr_cpu;
    std::atomic<int> ocr_reads{0};
    bench::DesktopTime sim;
};

// The system clock; every sleep the engine requests is a mandated wait.
class MandatedClock final : public utils::Clock {
public:
    explicit MandatedClock(Counters& counters) : counters_(counters) {}
    utils::TimePoint now() const override { return utils::system_clock().now(); }
    double monotonic() const override { return utils::system_clock().monotonic(); }
    void sleep(utils::Duration d) override
    {
        if (d.count() <= 0) {
            return;
        }
        const double start = wall_seconds();
        utils::system_clock().sleep(d);
        counters_.mandated.add(std::chrono::duration<double>(d).count());
        counters_.slept.add(wall_seconds() - start);
    }

private:
    Counters& counters_;
};

// The product's OCR engine with its time counted; CPU of the whole process,
// since the engine works on a thread pool.
class TimedOcr final : public wechat::OcrEngine {
public:
    TimedOcr(std::unique_ptr<wechat::OcrEngine> inner, Counters& counters)
        : inner_(std::move(inner)), counters_(counters)
    {
    }
    std::vector<wechat::OcrItem> read(const platform::Image& image) override
    {
        ++counters_.ocr_reads;
        const Span span(counters_.ocr_wall, counters_.ocr_cpu, process_cpu);
        return inner_->read(image);
    }

private:
    std::unique_ptr<wechat::OcrEngine> inner_;
    Counters& counters_;
};

enum class Kind { PLAIN, FRIEND, NOT_FOUND };

const char* kind_name(Kind k)
{
    switch (k) {
    case Kind::PLAIN: return "plain";
    case Kind::FRIEND: return "friend";
    case Kind::NOT_FOUND: return "not found";
    }
    return "?";
}

struct Contact {
    std::string name;
    std::string phone;
    Kind kind;
};

const std::vector<Contact>& contacts()
{
    static const std::vector<Contact> list = {
        {"王伟", "13800000001", Kind::PLAIN},     {"李娜", "13800000002", Kind::PLAIN},
        {"张敏", "13800000003", Kind::FRIEND},    {"刘洋", "13800000004", Kind::PLAIN},
        {"陈静", "13800000005", Kind::NOT_FOUND}, {"杨磊", "13800000006", Kind::PLAIN},
    };
    return list;
}

simwx::Scenario bench_scenario()
{
    simwx::Scenario s;
    s.name = "batch-clock";
    s.tags = {"客户"};
    s.chats = {"文件传输助手", "王芳", "销售部群"};
    for (const auto& c : contacts()) {
        if (c.kind == Kind::PLAIN) {
            s.directory.push_back(
                {.phone = c.phone, .kind = simwx::PersonKind::STRANGER, .nickname = c.name, .region = "广东 深圳"});
        } else if (c.kind == Kind::FRIEND) {
            s.directory.push_back({.phone = c.phone,
                                   .kind = simwx::PersonKind::FRIEND,
                                   .nickname = c.name,
                                   .remark = c.name + "-公司",
                                   .tags = {"客户"}});
        }
    }
    return s;
}

// Everything counted up to a moment.
struct Snapshot {
    double wall = 0;
    double process_cpu = 0;
    double main_cpu = 0;  // the thread that watches the events
    double mandated = 0;
    double slept = 0;
    double ocr_wall = 0;
    double ocr_cpu = 0;
    double sim_wall = 0;
    double sim_cpu = 0;
    double capture_wall = 0;
    int ocr_reads = 0;
    int captures = 0;
};

Snapshot take_snapshot(const Counters& c)
{
    return {.wall = wall_seconds(),
            .process_cpu = process_cpu(),
            .main_cpu = thread_cpu(),
            .mandated = c.mandated.seconds(),
            .slept = c.slept.seconds(),
            .ocr_wall = c.ocr_wall.seconds(),
            .ocr_cpu = c.ocr_cpu.seconds(),
            .sim_wall = c.sim.wall.seconds(),
            .sim_cpu = c.sim.cpu.seconds(),
            .capture_wall = c.sim.capture_wall.seconds(),
            .ocr_reads = c.ocr_reads.load(),
            .captures = c.sim.captures.load()};
}

// What one stretch of the batch cost.
struct Cost {
    double wall = 0;
    double cpu = 0;  // the batch's threads (the event watcher left out)
    double mandated = 0;
    double oversleep = 0;
    double ocr_wall = 0;
    double ocr_cpu = 0;
    double sim_wall = 0;
    double sim_cpu = 0;
    double capture_wall = 0;
    int ocr_reads = 0;
    int captures = 0;

    double rest_wall() const { return wall - mandated - oversleep - ocr_wall - sim_wall; }
    double ratio() const { return mandated > 0 ? wall / mandated : 0; }
    double ratio_without_sim() const { return mandated > 0 ? (wall - sim_wall) / mandated : 0; }

    Cost& operator+=(const Cost& o)
    {
        wall += o.wall;
        cpu += o.cpu;
        mandated += o.mandated;
        oversleep += o.oversleep;
        ocr_wall += o.ocr_wall;
        ocr_cpu += o.ocr_cpu;
        sim_wall += o.sim_wall;
        sim_cpu += o.sim_cpu;
        capture_wall += o.capture_wall;
        ocr_reads += o.ocr_reads;
        captures += o.captures;
        return *this;
    }
};

Cost between(const Snapshot& a, const Snapshot& b)
{
    return {.wall = b.wall - a.wall,
            .cpu = (b.process_cpu - a.process_cpu) - (b.main_cpu - a.main_cpu),
            .mandated = b.mandated - a.mandated,
            .oversleep = (b.slept - a.slept) - (b.mandated - a.mandated),
            .ocr_wall = b.ocr_wall - a.ocr_wall,
            .ocr_cpu = b.ocr_cpu - a.ocr_cpu,
            .sim_wall = b.sim_wall - a.sim_wall,
            .sim_cpu = b.sim_cpu - a.sim_cpu,
            .capture_wall = b.capture_wall - a.capture_wall,
            .ocr_reads = b.ocr_reads - a.ocr_reads,
            .captures = b.captures - a.captures};
}

std::string load_average()
{
    std::ifstream in("/proc/loadavg");
    std::string one;
    std::string five;
    std::string fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

double peak_mib()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void print_header()
{
    std::printf("%-10s %-9s %7s %7s %6s %6s | %6s %6s %5s | %6s %6s %6s | %6s %7s | %6s %5s\n", "contact", "kind",
                "wall", "waits", "ratio", "-sim", "over", "ocrW", "ocrC", "simW", "simC", "capW", "rest", "reads",
                "cpu", "caps");
}

void print_cost(const std::string& label, const char* kind, const Cost& c, int count = 1)
{
    const double n = count > 0 ? count : 1;
    std::printf("%-10s %-9s %7.2f %7.2f %6.3f %6.3f | %6.2f %6.2f %5.2f | %6.2f %6.2f %6.2f | %6.2f %7.1f | %6.2f "
                "%5.1f\n",
                label.c_str(), kind, c.wall / n, c.mandated / n, c.ratio(), c.ratio_without_sim(), c.oversleep / n,
                c.ocr_wall / n, c.ocr_cpu / n, c.sim_wall / n, c.sim_cpu / n, c.capture_wall / n, c.rest_wall() / n,
                c.ocr_reads / n, c.cpu / n, c.captures / n);
}

// The contact a status line names, by its name.
std::optional<std::size_t> contact_named_in(const std::string& current)
{
    for (std::size_t i = 0; i < contacts().size(); ++i) {
        if (current.find(contacts()[i].name) != std::string::npos) {
            return i;
        }
    }
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv)
{
    std::ofstream events_file;
    if (argc > 1) {
        events_file.open(argv[1]);
    }
    const fs::path home = fs::temp_directory_path() / ("nivora-batch-clock-bench-" + std::to_string(getpid()));
    fs::create_directories(home);
    setenv("NIVORA_HOME", home.c_str(), 1);
    std::printf("load average before: %s (%u cores)\n", load_average().c_str(), std::thread::hardware_concurrency());

    std::vector<data::InputRecord> input;
    for (const auto& c : contacts()) {
        input.push_back({c.name + "贸易公司", c.name, c.phone, "", ""});
    }
    data::write_input_rows(home / "data" / u8"输入数据.xlsx", input);
    data::Settings settings;  // the configured waits and human-like input
    settings.interval_min = 5;
    settings.interval_max = 10;

    Counters counters;
    const double load_wall = wall_seconds();
    const double load_cpu = process_cpu();
    TimedOcr ocr(wechat::make_ppocr_engine(), counters);
    std::printf("OCR models loaded: %.2f s wall, %.2f s CPU; peak memory so far %.1f MiB\n", wall_seconds() - load_wall,
                process_cpu() - load_cpu, peak_mib());

    // The simulator keeps the plain system clock: its response delays are
    // WeChat's, not waits the engine chose.
    const simwx::Scenario scenario = bench_scenario();
    sim::SimDesktop desktop(utils::system_clock(), simwx::desktop_config(scenario));
    auto client = simwx::WeChatClient::launch(desktop, scenario);
    bench::TimedDesktop timed(desktop, counters.sim);
    MandatedClock clock(counters);
    auto random = std::make_shared<utils::Random>(7);
    core::EventQueue queue;

    // Boundaries: the batch's start, each contact's first status line, the end.
    std::vector<std::optional<Snapshot>> starts(contacts().size());
    std::map<std::size_t, std::string> outcomes;
    std::map<std::size_t, std::string> reasons;
    const Snapshot batch_start = take_snapshot(counters);
    Snapshot batch_end;
    {
        core::Scheduler scheduler(
            settings, queue, {},
            core::SchedulerDeps{.desktop = timed,
                                .make_port = core::make_actions_port_factory(timed, ocr, clock, random),
                                .clock = clock,
                                .random = random,
                                .config_path = utils::config_path(),
                                .checkpoint_path = utils::checkpoint_path()});
        scheduler.start();
        for (;;) {
            const bool alive = scheduler.running();
            bool any = false;
            while (auto e = queue.try_take()) {
                any = true;
                if (events_file.is_open()) {
                    events_file << std::fixed << wall_seconds() - batch_start.wall << ' ' << core::to_text(*e) << '\n';
                }
                if (const auto* s = std::get_if<core::StatusUpdate>(&*e); s != nullptr && s->current) {
                    if (const auto at = contact_named_in(*s->current); at && !starts[*at]) {
                        starts[*at] = take_snapshot(counters);
                    }
                } else if (const auto* r = std::get_if<core::RowRecorded>(&*e)) {
                    outcomes[static_cast<std::size_t>(r->index)] = std::string(model::label(r->status));
                    reasons[static_cast<std::size_t>(r->index)] = r->reason;
                }
            }
            if (!alive && !any) {
                break;
            }
            if (!any) {
                // Short enough that a boundary is late by a millisecond at most.
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        batch_end = take_snapshot(counters);
        scheduler.join(60);
    }

    std::printf("\nPer contact, seconds (wall = W, CPU = C). A contact runs from its first status line to the next "
                "contact's,\nits interval inside. waits: sleeps the engine asked for; ratio: wall / waits; -sim: the "
                "same with the\nsimulator's wall time taken out; over: sleeps beyond what was asked; ocr: the OCR "
                "engine; sim: calls into\nthe simulated desktop (capW: its captures, i.e. drawing); rest: the engine "
                "itself; reads: OCR calls;\ncpu: CPU of the batch's threads; caps: captures.\n\n");
    print_header();
    std::map<Kind, std::pair<Cost, int>> by_kind;
    Cost all;
    int counted = 0;
    std::optional<Snapshot> first_start;
    for (std::size_t i = 0; i < contacts().size(); ++i) {
        if (!starts[i]) {
            std::printf("%-10s never started\n", contacts()[i].name.c_str());
            continue;
        }
        first_start = first_start ? first_start : starts[i];
        std::optional<Snapshot> next;
        for (std::size_t j = i + 1; j < contacts().size() && !next; ++j) {
            next = starts[j];
        }
        const Cost c = between(*starts[i], next ? *next : batch_end);
        print_cost(contacts()[i].name, kind_name(contacts()[i].kind), c);
        by_kind[contacts()[i].kind].first += c;
        ++by_kind[contacts()[i].kind].second;
        all += c;
        ++counted;
    }
    std::printf("\nMeans per contact, by kind (ratios over the summed times):\n");
    print_header();
    for (const auto& [kind, sum] : by_kind) {
        print_cost("mean", kind_name(kind), sum.first, sum.second);
    }
    print_cost("mean", "all", all, counted);
    if (first_start) {
        std::printf("\nBefore the first contact (self-check, opening the batch): ");
        const Cost c = between(batch_start, *first_start);
        std::printf("%.2f s wall, %.2f s waits, OCR %.2f s wall / %.2f s CPU in %d reads\n", c.wall, c.mandated,
                    c.ocr_wall, c.ocr_cpu, c.ocr_reads);
    }
    const Cost whole = between(batch_start, batch_end);
    std::printf("\nWhole batch: %.1f s wall, %.1f s CPU of the batch's threads (%.0f%% of one core), %.1f s waits, "
                "ratio %.3f (%.3f without the simulator)\n",
                whole.wall, whole.cpu, 100.0 * whole.cpu / whole.wall, whole.mandated, whole.ratio(),
                whole.ratio_without_sim());
    std::printf("outcomes:\n");
    for (const auto& [index, status] : outcomes) {
        std::printf("  %zu %s %s\n", index, status.c_str(), reasons[index].c_str());
    }
    std::printf("applications the simulated client sent: %zu\n", client->applications().size());
    std::printf("peak memory of the process: %.1f MiB\n", peak_mib());
    std::printf("load average after: %s\n", load_average().c_str());
    std::error_code ec;
    fs::remove_all(home, ec);
    return 0;
}
