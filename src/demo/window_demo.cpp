#include "demo/window_demo.h"

#include "data/root_lock.h"
#include "demo/demo_window.h"
#include "demo/world.h"
#include "platform/desktop.h"
#include "ui/app.h"
#include "ui/window_start.h"
#include "utils/clock.h"
#include "utils/logger.h"
#include "utils/paths.h"
#include "wechat/ocr.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>

namespace nivora::demo {

namespace {

constexpr int AUTOSTART_POLL_MS = 200;

// Once, on the third contact, the "+" cannot be recognised, so the help
// request can be tried by hand in the 模拟微信 window.
void add_late_plus_fault(sim::wechat::Scenario& scenario)
{
    sim::wechat::Fault late_plus;
    late_plus.kind = sim::wechat::FaultKind::PLUS_UNRECOGNISABLE;
    late_plus.at = 3;
    scenario.faults.push_back(late_plus);
}

// "模拟微信" beside the main window, never over its controls.
std::unique_ptr<DemoWindow> show_beside(ui::MainWindow& window, sim::SimDesktop& desktop)
{
    auto demo = std::make_unique<DemoWindow>(desktop);
    QRect avail(0, 0, 1920, 1040);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        avail = screen->availableGeometry();
    }
    const DemoLayout layout = place_beside(window.frameGeometry(), avail, demo->size(), demo->minimumSize());
    window.move(layout.main_top_left);
    demo->resize(layout.demo.size());
    demo->move(layout.demo.topLeft());
    // Closing the main window ends the program; this one goes with it.
    demo->setAttribute(Qt::WA_QuitOnClose, false);
    demo->show();
    return demo;
}

// Presses 开 始 once the window is up and ends the program when the batch
// has ended (EXIT_FINISHED), paused (EXIT_PAUSED) or did not start (EXIT_ERROR).
void start_and_quit_when_done(ui::MainWindow& window, QObject& owner)
{
    QTimer::singleShot(0, &owner, [&window, &owner] {
        window.on_start();
        if (window.state() == ui::UiState::IDLE) {
            QCoreApplication::exit(EXIT_ERROR);
            return;
        }
        auto* poll = new QTimer(&owner);
        QObject::connect(poll, &QTimer::timeout, &owner, [&window] {
            if (window.state() == ui::UiState::IDLE) {
                QCoreApplication::exit(EXIT_FINISHED);
            } else if (window.state() == ui::UiState::PAUSED) {
                QCoreApplication::exit(EXIT_PAUSED);
            }
        });
        poll->start(AUTOSTART_POLL_MS);
    });
}

}  // namespace

int run_window_demo(int argc, char** argv, const DemoOptions& options)
{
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
    sim::wechat::Scenario scenario;
    try {
        scenario = stage_scenario(options, data::load(), std::cout);
    } catch (const DemoError& e) {
        std::cerr << e.what() << "\n";
        return EXIT_ERROR;
    }
    try {
        std::filesystem::create_directories(utils::logs_dir());
    } catch (const std::exception& e) {
        std::cerr << "日志文件夹建不了：" << e.what() << "\n";
        return EXIT_ERROR;
    }
    if (!options.scenario_file) {
        add_late_plus_fault(scenario);
    }
    auto native = platform::make_native_desktop();
    DemoWorld world(utils::system_clock(), std::move(scenario),
                    sim::wechat::Journal(utils::logs_dir() / SIM_JOURNAL_NAME));
    wechat::OcrEngine& ocr = product_ocr ? *product_ocr : static_cast<wechat::OcrEngine&>(world.ocr);

    // Short intervals so that the demo shows something every few seconds.
    data::Settings settings = data::load();
    settings.interval_min = std::min(settings.interval_min, 5);
    settings.interval_max = std::min(settings.interval_max, 10);
    const bool autostart = options.autostart;
    return ui::run_main_window(argc, argv, ui::window_deps(world.desktop, ocr, native.get()), settings,
                               [&world, autostart](ui::MainWindow& window) -> std::unique_ptr<QWidget> {
                                   auto demo = show_beside(window, world.desktop);
                                   if (autostart) {
                                       start_and_quit_when_done(window, *demo);
                                   }
                                   return demo;
                               });
}

}  // namespace nivora::demo
