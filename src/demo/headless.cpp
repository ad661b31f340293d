#include "demo/headless.h"

#include "core/actions_port.h"
#include "core/run_words.h"
#include "core/scheduler.h"
#include "data/config.h"
#include "data/excel_io.h"
#include "data/ledger.h"
#include "data/root_lock.h"
#include "demo/world.h"
#include "utils/logger.h"
#include "utils/paths.h"
#include "wechat/ocr.h"
#include "wechat/selfcheck.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <iostream>
#include <memory>
#include <optional>
#include <thread>
#include <variant>

namespace nivora::demo {

namespace fs = std::filesystem;
namespace simwx = sim::wechat;

namespace {

bool holds_contacts(const fs::path& table)
{
    try {
        return !data::read_input_rows(table).empty();
    } catch (const std::exception&) {
        return false;
    }
}

// Waits that take no time, but wall-clock time for every timestamp: the
// tables of a headless batch show when their rows were really done, and a
// later run never writes times earlier than an earlier one.
class FreeWaitClock final : public utils::Clock {
public:
    utils::TimePoint now() const override { return std::chrono::system_clock::now(); }
    double monotonic() const override
    {
        const std::chrono::duration<double> real = std::chrono::steady_clock::now() - start_;
        return real.count() + std::chrono::duration<double>(utils::Duration(slept_.load())).count();
    }
    void sleep(utils::Duration d) override
    {
        if (d.count() > 0) {
            slept_ += d.count();
        }
    }

private:
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    std::atomic<long long> slept_{0};
};

std::string line_of(std::string_view kind, const core::FieldTexts& fields)
{
    std::string line(kind);
    for (const auto& [key, value] : fields) {
        line += " " + key + "=" + value;
    }
    return line;
}

// The event's text form, with words where it holds a state or a pause.
std::string event_text(const core::Event& e)
{
    if (const auto* status = std::get_if<core::StatusUpdate>(&e)) {
        core::FieldTexts fields = core::field_texts(e);
        for (auto& [key, value] : fields) {
            if (key == "state") {
                value = core::state_words(*status->state);
            } else if (key == "action") {
                value = core::action_words(*status->action);
            }
        }
        return line_of(core::kind_name(e), fields);
    }
    if (const auto* paused = std::get_if<core::Paused>(&e)) {
        return line_of(core::kind_name(e), {{"reason", core::record_text(paused->reason)}});
    }
    return core::to_text(e);
}

// One line per event: its kind, then its fields as key=value; line breaks
// inside a text would split the line, so they become spaces.
std::string event_line(const core::Event& e)
{
    std::string line = event_text(e);
    for (char& c : line) {
        if (c == '\n' || c == '\r') {
            c = ' ';
        }
    }
    return line;
}

}  // namespace

int run_headless_demo(const DemoOptions& options)
{
    if (options.no_display_notice) {
        std::cout << "没有可用的图形界面，改为运行无界面演示：用模拟微信把示例名单跑一遍。\n";
    }
    std::unique_ptr<wechat::OcrEngine> product_ocr;
    try {
        product_ocr = product_engine_if_asked(options);
    } catch (const DemoError& e) {
        std::cerr << e.what() << "\n";
        return EXIT_ERROR;
    }
    use_demo_root();
    platform::LockHolder holder;
    const std::optional<platform::FolderLock> lock = data::lock_root_folder(holder);
    if (!lock) {
        std::cout << data::folder_busy_text(holder) << std::endl;
        return EXIT_ERROR;
    }
    // Read once: a damaged file is set aside by the first read, so every
    // later step works on what this one kept.
    const data::ConfigLoad loaded = data::load_reporting(utils::config_path());
    if (loaded.damaged) {
        utils::get_logger().error(data::damage_log_line(loaded));
        std::cout << data::damage_notice(loaded) << "\n";
    }
    data::Settings cfg = loaded.settings;
    simwx::Scenario scenario;
    try {
        scenario = stage_scenario(options, cfg, std::cout);
    } catch (const DemoError& e) {
        std::cerr << e.what() << "\n";
        return EXIT_ERROR;
    }
    try {
        fs::create_directories(utils::logs_dir());
    } catch (const std::exception& e) {
        std::cerr << "日志文件夹建不了：" << e.what() << "\n";
        return EXIT_ERROR;
    }

    // Every wait is free; the engine's own work and every time it writes are real.
    FreeWaitClock fast;
    utils::Clock& clock = options.real_clock ? utils::system_clock() : static_cast<utils::Clock&>(fast);
    DemoWorld world(clock, std::move(scenario), simwx::Journal(utils::logs_dir() / SIM_JOURNAL_NAME));
    wechat::OcrEngine& ocr = product_ocr ? *product_ocr : static_cast<wechat::OcrEngine&>(world.ocr);
    auto random = std::make_shared<utils::Random>();
    cfg.interval_min = std::min(cfg.interval_min, 5);
    cfg.interval_max = std::min(cfg.interval_max, 10);
    core::EventQueue queue;
    core::Scheduler scheduler(
        cfg, queue, [](const std::string& line) { utils::get_logger().info(line); },
        core::SchedulerDeps{.desktop = world.desktop,
                            .make_port = core::make_actions_port_factory(world.desktop, ocr, clock, random),
                            .clock = clock,
                            .random = random,
                            .config_path = utils::config_path(),
                            .checkpoint_path = utils::checkpoint_path()},
        false, [](const std::string& line) { utils::get_logger().error(line); });
    std::cout << "数据文件夹：" << utils::path_text(utils::data_dir()) << std::endl;

    scheduler.start();
    int code = EXIT_FINISHED;
    bool stopping = false;
    for (;;) {
        // Read before draining, so that the last events are never missed.
        const bool alive = scheduler.running();
        bool any = false;
        while (auto e = queue.try_take()) {
            any = true;
            std::cout << event_line(*e) << '\n';
            const auto* finished = std::get_if<core::Finished>(&*e);
            // A pause that ends by itself (a locked screen, the person at the
            // PC) needs nobody: the batch waits it out.
            const auto* pause = std::get_if<core::Paused>(&*e);
            const bool paused = pause != nullptr && !core::resumes_by_itself(pause->reason.cause);
            const bool need_plus = std::holds_alternative<core::NeedPlus>(*e);
            if (std::holds_alternative<core::EngineError>(*e)) {
                code = EXIT_ERROR;
            } else if (paused || (finished != nullptr && finished->end == core::BatchEnd::PAUSED)) {
                code = code == EXIT_ERROR ? code : EXIT_PAUSED;
            }
            // Nobody is there to press Continue or to click "+": the batch
            // ends where it stands, its checkpoint kept for the next run.
            if ((paused || need_plus) && !stopping) {
                stopping = true;
                const core::PauseReason unattended{core::PauseCause::UNATTENDED};
                scheduler.stop(paused ? scheduler.pause_reason().value_or(unattended) : unattended);
            }
        }
        std::cout.flush();
        if (!alive && !any) {
            break;
        }
        if (!any) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    scheduler.join(60);
    if (stopping && code == EXIT_FINISHED) {
        // Stopped by this runner: the batch is not done, whatever came last.
        code = EXIT_PAUSED;
    }
    std::cout << "模拟微信本次收到的好友申请：" << world.client->applications().size() << " 条\n";
    const fs::path output = data::in_data_folder(data::OUTPUT_NAME);
    std::error_code ec;
    if (fs::exists(output, ec) && data::count_output_rows(output) > 0) {
        std::cout << "结果见 " << utils::path_text(output) << std::endl;
    } else if (const fs::path input = data::input_table_path(cfg); holds_contacts(input)) {
        std::cout << "还没有处理完任何联系人，输入表 " << utils::path_text(input) << " 里的联系人留待下次继续"
                  << std::endl;
    } else {
        std::cout << "这次没有处理任何联系人：输入表 " << utils::path_text(input)
                  << " 里没有联系人，场景也没有自带名单（contacts）。请先填好输入表，或换一个带名单的场景。"
                  << std::endl;
    }
    return code;
}

int run_demo_selfcheck()
{
    use_demo_root();
    utils::FakeClock clock(std::chrono::system_clock::now());
    DemoWorld world(clock);
    return wechat::selfcheck_main(world.desktop, world.ocr, clock);
}

}  // namespace nivora::demo
