// nivora-uishots <folder>: saves PNGs of the main window, each dialog and the
// demo mid-batch, for looking at the UI without clicking through it. Run it
// under a display (scripts/screenshots uses Xvfb); QT_SCALE_FACTOR sets the scale.
#include "app/demo.h"
#include "app/demo_window.h"
#include "core/actions_port.h"
#include "ui/app.h"
#include "ui/dialog_flows.h"
#include "ui/run_control.h"
#include "ui/run_dialog.h"
#include "ui/status_panel.h"
#include "ui/text.h"
#include "ui/theme.h"
#include "utils/paths.h"
#include "utils/text.h"
#include "wechat/selfcheck.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QPixmap>
#include <QThread>

#include <iostream>
#include <memory>

namespace {

namespace fs = std::filesystem;
using namespace nivora;

// Message boxes would stop the run: answer them without showing.
class QuietPrompter final : public ui::Prompter {
public:
    bool ask_yes_no(QWidget*, const QString&, const QString&) override { return false; }
    void warn(QWidget*, const QString&, const QString&) override {}
    void info(QWidget*, const QString&, const QString&) override {}
    void error(QWidget*, const QString&, const QString&) override {}
};

void settle(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
}

void save(QWidget* w, const fs::path& file)
{
    settle(150);
    const QPixmap shot = w->grab();
    if (!shot.save(QString::fromStdString(utils::path_text(file)))) {
        std::cerr << "could not save " << utils::path_text(file) << "\n";
    } else {
        std::cout << utils::path_text(file) << "\n";
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::cerr << "usage: nivora-uishots <folder> [tag]\n";
        return 2;
    }
    const fs::path out = argv[1];
    const std::string tag = argc > 2 ? argv[2] : "1.0";
    fs::create_directories(out);
    app::use_demo_root();
    QApplication qt(argc, argv);
    ui::theme::apply(qt);

    auto random = std::make_shared<utils::Random>(7);
    app::DemoWorld world(utils::system_clock());
    QuietPrompter prompter;
    ui::AppDeps deps;
    deps.desktop = &world.desktop;
    deps.make_port = core::make_actions_port_factory(world.desktop, utils::system_clock(), random);
    deps.random = random;
    deps.prompter = &prompter;
    deps.self_check = [&world] {
        return utils::join(wechat::run_self_check(world.desktop, utils::system_clock()).lines(), "\n");
    };
    deps.timers = false;
    deps.hotkey = false;
    app::write_sample_input();
    data::Settings s = data::load();
    s.interval_min = 5;
    s.interval_max = 5;
    ui::MainWindow window(std::move(deps), s);
    save(&window, out / ("ui-main-" + tag + ".png"));

    // Running, as it really looks: a real batch against the simulated client,
    // caught once its first row has been recorded.
    std::unique_ptr<app::DemoWindow> demo;
    if (tag == "1.0") {
        demo = std::make_unique<app::DemoWindow>(world.desktop);
        demo->move(window.frameGeometry().right() + 12, window.y());
        demo->show();
    }
    window.handle_pending_events();
    window.on_start();
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 300000 && window.status_panel()->text("today") == "0") {
        window.handle_pending_events();
        settle(100);
    }
    save(&window, out / ("ui-main-running-" + tag + ".png"));
    if (demo) {
        save(&window, out / "ui-demo-main.png");
        demo->refresh();
        save(demo.get(), out / "ui-demo-wechat.png");
    }
    window.run().scheduler()->stop();
    window.run().scheduler()->join(10);
    window.handle_pending_events();

    if (tag != "1.0") {
        return 0;
    }
    ui::DialogFlows& flows = window.flows();
    flows.temp_done.show(3, 2, 1);
    save(flows.temp_done.dialog(), out / "ui-dialog-temp-done.png");
    flows.temp_done.dialog()->close();
    flows.plus_help.show({0, 0, 1, 1}, 10);
    save(flows.plus_help.dialog(), out / "ui-dialog-plus.png");
    flows.plus_help.close();
    flows.retry.offer(3);
    save(flows.retry.dialog(), out / "ui-dialog-retry.png");
    flows.retry.dialog()->press("先不用了");
    flows.archive.offer(3120);
    save(flows.archive.dialog(), out / "ui-dialog-archive.png");
    flows.archive.dialog()->dismiss();
    flows.help.show();
    for (QDialog* d : window.findChildren<QDialog*>()) {
        if (d->isVisible() && d->windowTitle() == "帮助") {
            save(d, out / "ui-dialog-help.png");
            d->close();
        }
    }
    data::SheetData sheet;
    sheet.path = utils::data_dir() / u8"客户名单.xlsx";
    sheet.headers = {"单位", "联系人", "号", "地址", ""};
    sheet.rows = {{"星河科技", "王五", "13800001111", "深圳", ""}};
    sheet.mapping = {{0, "company"}, {1, "name"}};
    sheet.needs_mapping = true;
    flows.imports.show_mapping_dialog(sheet);
    save(flows.imports.mapping_dialog(), out / "ui-dialog-mapping.png");
    flows.imports.close_mapping_dialog();

    return 0;
}
