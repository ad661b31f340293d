// nivora-uishots <folder>: saves PNGs of the main window, each dialog and the
// demo mid-batch, for looking at the UI without clicking through it. Run it
// under a display (scripts/screenshots uses Xvfb); QT_SCALE_FACTOR sets the scale.
#include "core/actions_port.h"
#include "data/ledger_stats.h"
#include "demo/demo_window.h"
#include "demo/world.h"
#include "ui/app.h"
#include "ui/dialog_flows.h"
#include "ui/message_dialog.h"
#include "ui/run_control.h"
#include "ui/run_dialog.h"
#include "ui/stats_view.h"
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

// Thirty days of a plausible team's ledger, the same every time.
data::LedgerStats sample_stats()
{
    const std::chrono::year_month_day today{std::chrono::year(2026), std::chrono::month(12), std::chrono::day(15)};
    std::vector<data::OutputRow> rows;
    utils::Random random(11);
    const std::array<const char*, 6> statuses = {"已发送申请",    "已是好友",  "失败-搜索不到",
                                                 "失败-号码异常", "跳过-重复", "失败-其他"};
    const std::array<int, 6> weights = {62, 9, 14, 5, 7, 3};
    for (int back = 29; back >= 0; --back) {
        const std::chrono::year_month_day day{std::chrono::sys_days(today) - std::chrono::days(back)};
        const bool weekend = std::chrono::weekday(std::chrono::sys_days(day)).c_encoding() % 6 == 0;
        const int n = weekend ? static_cast<int>(random.randint(0, 6)) : static_cast<int>(random.randint(28, 55));
        char date[16];
        std::snprintf(date, sizeof date, "%04d-%02u-%02u", static_cast<int>(day.year()),
                      static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day()));
        for (int i = 0; i < n; ++i) {
            int pick = static_cast<int>(random.randint(0, 99));
            std::size_t k = 0;
            while (pick >= weights[k]) {
                pick -= weights[k++];
            }
            // Only rows that reached someone used a number.
            const bool second = static_cast<int>(random.randint(0, 99)) < 12;
            const std::string used = k < 2 ? (second ? "13900002222" : "13800001111") : "";
            rows.push_back(data::OutputRow::from_texts(
                {"", "", "13800001111", "", "", statuses[k], "", used, std::string(date) + " 10:00:00"}));
        }
    }
    return data::count_outcomes(rows, today, ui::STATS_DAYS);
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
    demo::use_demo_root();
    QApplication qt(argc, argv);
    ui::theme::apply(qt);

    auto random = std::make_shared<utils::Random>(7);
    demo::DemoWorld world(utils::system_clock());
    QuietPrompter prompter;
    ui::AppDeps deps;
    deps.desktop = &world.desktop;
    deps.make_port = core::make_actions_port_factory(world.desktop, world.ocr, utils::system_clock(), random);
    deps.random = random;
    deps.prompter = &prompter;
    deps.self_check = [&world] { return wechat::self_check_text(world.desktop, world.ocr, utils::system_clock()); };
    deps.timers = false;
    deps.hotkey = false;
    data::Settings s = data::load();
    s.interval_min = 5;
    s.interval_max = 5;
    s.daily_limit = 50;
    {
        // A first start: the input table exists but holds no contact yet.
        ui::MainWindow first(deps, s);
        save(&first, out / ("ui-first-start-" + tag + ".png"));
    }
    demo::write_sample_input();
    ui::MainWindow window(std::move(deps), s);
    save(&window, out / ("ui-main-" + tag + ".png"));

    // Running, as it really looks: a real batch against the simulated client,
    // caught once its first row has been recorded.
    std::unique_ptr<demo::DemoWindow> simulated;
    if (tag == "1.0") {
        simulated = std::make_unique<demo::DemoWindow>(world.desktop);
        simulated->move(window.frameGeometry().right() + 12, window.y());
        simulated->show();
    }
    window.handle_pending_events();
    window.on_start();
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 300000 && window.status_panel()->text(ui::StatusKey::TODAY) == "0") {
        window.handle_pending_events();
        settle(100);
    }
    save(&window, out / ("ui-main-running-" + tag + ".png"));
    if (simulated) {
        save(&window, out / "ui-demo-main.png");
        simulated->refresh();
        save(simulated.get(), out / "ui-demo-wechat.png");
    }
    window.run().scheduler()->stop();
    window.run().scheduler()->join(10);
    window.handle_pending_events();

    ui::StatsView stats(&window, utils::data_dir() / "none.xlsx", {});
    stats.show_stats(sample_stats());
    stats.show();
    save(&stats, out / ("ui-stats-" + tag + ".png"));
    stats.close();
    ui::MessageDialog question(&window, ui::MessageKind::QUESTION, "发现待导入的文件",
                               "客户名单.xlsx：共 120 行，识别到 公司、姓名、电话 三列\n\n要追加到「输入数据」表吗？\n"
                               "导入后按主表同样的校验和间隔流程执行，原文件会移到 data\\已导入。");
    question.show();
    save(&question, out / ("ui-dialog-question-" + tag + ".png"));
    question.close();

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
