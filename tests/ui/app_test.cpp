#include "ui/app.h"

#include "core/engine_fixture.h"
#include "data/importer.h"
#include "data/ledger.h"
#include "model/checkpoint.h"
#include "ui/attention.h"
#include "ui/batch_progress_view.h"
#include "ui/dialog_flows.h"
#include "ui/first_start.h"
#include "ui/hotkey.h"
#include "ui/params_panel.h"
#include "ui/qt_support.h"
#include "ui/run_control.h"
#include "ui/run_dialog.h"
#include "ui/stats_view.h"
#include "ui/status_panel.h"
#include "ui/window_fit.h"
#include "utils/paths.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <mutex>

namespace nivora::ui {
namespace {

namespace fs = std::filesystem;
using core::Event;
using core::test::FakeWeChat;
using core::test::PortOf;

// A fake clock shared by the worker, the watch thread and the test: every
// sleep moves it on at once.
class LoopClock final : public utils::Clock {
public:
    utils::TimePoint now() const override
    {
        return start_ + std::chrono::duration_cast<utils::Duration>(std::chrono::duration<double>(monotonic()));
    }
    double monotonic() const override
    {
        std::lock_guard lock(mutex_);
        return seconds_;
    }
    void sleep(utils::Duration d) override
    {
        {
            std::lock_guard lock(mutex_);
            seconds_ += std::chrono::duration<double>(d).count();
        }
        std::this_thread::yield();
    }

private:
    utils::TimePoint start_ = utils::from_local(2025, 3, 14, 9);
    mutable std::mutex mutex_;
    double seconds_ = 0;
};

// Answers message boxes from a script and records them.
class ScriptedPrompter final : public Prompter {
public:
    struct Shown {
        std::string kind;
        std::string title;
        std::string text;
    };
    std::vector<Shown> shown;
    std::deque<bool> answers;
    std::function<void()> on_ask;

    bool ask_yes_no(QWidget*, const QString& title, const QString& text) override
    {
        shown.push_back({"ask", title.toStdString(), text.toStdString()});
        if (on_ask) {
            on_ask();
        }
        if (answers.empty()) {
            return true;
        }
        const bool a = answers.front();
        answers.pop_front();
        return a;
    }
    void warn(QWidget*, const QString& title, const QString& text) override
    {
        shown.push_back({"warn", title.toStdString(), text.toStdString()});
    }
    void info(QWidget*, const QString& title, const QString& text) override
    {
        shown.push_back({"info", title.toStdString(), text.toStdString()});
    }
    void error(QWidget*, const QString& title, const QString& text) override
    {
        shown.push_back({"error", title.toStdString(), text.toStdString()});
    }
};

class AppTest : public ::testing::Test {
protected:
    nivora::test::TempDir dir;
    nivora::test::ScopedEnv home{"NIVORA_HOME", utils::path_text(dir.path())};
    LoopClock clock;
    sim::SimDesktop desktop{clock};
    FakeWeChat wechat;
    ScriptedPrompter prompter;
    std::unique_ptr<MainWindow> app;

    fs::path data() const { return dir.path() / "data"; }
    fs::path input() const { return data() / u8"输入数据.xlsx"; }
    fs::path failed() const { return data() / u8"未成功添加.xlsx"; }
    fs::path config() const { return dir.path() / "config.json"; }

    void SetUp() override
    {
        test::qt_app();
        data::Settings s;
        s.interval_min = 5;
        s.interval_max = 5;
        s.status_feedback = "关闭";
        app = std::make_unique<MainWindow>(make_deps(), s);
    }

    AppDeps make_deps()
    {
        AppDeps deps;
        deps.desktop = &desktop;
        deps.make_port = [this](const core::PortOptions&) { return std::make_unique<PortOf>(wechat); };
        deps.clock = &clock;
        deps.random = std::make_shared<utils::Random>(7);
        deps.prompter = &prompter;
        deps.timers = false;
        deps.hotkey = false;
        deps.show = false;
        deps.plus_poll_ms = 1;
        return deps;
    }
    void TearDown() override
    {
        if (app->run().scheduler() != nullptr) {
            app->run().scheduler()->stop();
            app->run().scheduler()->join(10);
        }
        app.reset();
    }

    void put(core::Event e) { app->events().put(std::move(e)); }
    std::string action() const { return app->status_panel()->text(StatusKey::ACTION).toStdString(); }
    // Pumps the engine's events until the condition holds.
    template <typename F> bool pump_until(F condition)
    {
        return test::process_until([&] {
            app->handle_pending_events();
            return condition();
        });
    }
    void write_input(const std::vector<data::InputRecord>& rows) { data::write_input_rows(input(), rows); }
};

TEST_F(AppTest, ButtonStatesFollowTheState)
{
    EXPECT_EQ(app->start_button()->text(), "开 始");
    EXPECT_FALSE(app->pause_button()->isEnabled());
    app->set_state(UiState::RUNNING);
    EXPECT_EQ(app->start_button()->text(), "运行中");
    EXPECT_FALSE(app->start_button()->isEnabled());
    EXPECT_TRUE(app->pause_button()->isEnabled());
    app->set_state(UiState::PAUSED);
    EXPECT_EQ(app->start_button()->text(), "继 续");
    EXPECT_TRUE(app->start_button()->isEnabled());
    EXPECT_EQ(app->pause_button()->text(), "暂 停（F9）");
    EXPECT_FALSE(app->pause_button()->isEnabled());
    EXPECT_EQ(app->windowTitle(), "Nivora v1.3.0.0");
    // The tables exist from the start.
    EXPECT_TRUE(fs::exists(input()));
    EXPECT_TRUE(fs::exists(failed()));
}

TEST_F(AppTest, EventPumpHandlesEveryKind)
{
    put(core::StatusUpdate{.state = core::RunState::RUNNING, .today = core::DailyCount{.success = 3, .sent = 3}});
    put(core::LogLine{"x"});
    put(core::RowRecorded{.index = 1});
    app->handle_pending_events();
    EXPECT_EQ(app->status_panel()->text(StatusKey::STATE), "运行中");
    EXPECT_EQ(app->status_panel()->text(StatusKey::TODAY), "3");
    EXPECT_EQ(app->events().size(), 0u);

    app->set_state(UiState::RUNNING);
    put(core::Paused{{core::PauseCause::USER}});
    app->handle_pending_events();
    EXPECT_EQ(app->state(), UiState::PAUSED);
    put(core::Resumed{});
    app->handle_pending_events();
    EXPECT_EQ(app->state(), UiState::RUNNING);
    put(core::Finished{.end = core::BatchEnd::PAUSED, .today = {.success = 4, .sent = 4}});
    app->handle_pending_events();
    EXPECT_EQ(app->state(), UiState::PAUSED);
    EXPECT_EQ(app->status_panel()->text(StatusKey::TODAY), "4");
    put(core::Finished{.end = core::BatchEnd::NOTHING_TO_DO});
    app->handle_pending_events();
    EXPECT_EQ(app->state(), UiState::IDLE);
    EXPECT_EQ(app->status_panel()->text(StatusKey::TODAY), "0");

    // F9 in idle does nothing; hotkey events act like the buttons.
    put(core::HotkeyResume{});
    app->handle_pending_events();
    EXPECT_EQ(app->state(), UiState::IDLE);

    put(core::TempDone{.total = 0});
    app->handle_pending_events();
    EXPECT_EQ(app->flows().temp_done.dialog(), nullptr);
    put(core::TempDone{.failed = 1, .success = 2, .total = 3});
    app->handle_pending_events();
    ASSERT_NE(app->flows().temp_done.dialog(), nullptr);
    // The batch goes on meanwhile: the notice neither stays above WeChat nor takes the focus.
    EXPECT_FALSE(app->flows().temp_done.dialog()->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(app->flows().temp_done.dialog()->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_EQ(app->flows().temp_done.dialog()->body_label()->text(),
              "共 3 条：成功 2 条，未成功 1 条。\n主表没有改动，会继续按原来的进度执行。\n未成功的记录在 "
              "data\\未成功添加.xlsx。");
    app->flows().temp_done.dialog()->press("知道了");
    EXPECT_EQ(app->flows().temp_done.dialog(), nullptr);

    put(core::RetryOffer{3});
    app->handle_pending_events();
    ASSERT_NE(app->flows().retry.dialog(), nullptr);
    RunDialog* first = app->flows().retry.dialog();
    EXPECT_EQ(first->heading_text(), "这一轮有 3 位联系人没添加上");
    EXPECT_EQ(action(), "有 3 条临时失败，等待您选择是否重试");
    put(core::RetryOffer{5});
    app->handle_pending_events();
    EXPECT_EQ(app->flows().retry.dialog(), first);
    first->press("先不用了");
    EXPECT_EQ(app->flows().retry.dialog(), nullptr);

    put(core::NeedPlus{.rect = {0, 0, 10, 10}});
    app->handle_pending_events();
    ASSERT_NE(app->flows().plus_help.dialog(), nullptr);
    EXPECT_EQ(app->flows().plus_help.dialog()->hint_text(), "15 分钟内没检测到，会自动改为 10 分钟后提醒");
    EXPECT_FALSE(app->flows().plus_help.dialog()->findChildren<QPushButton*>().empty());
    bool later_button = false;
    for (auto* b : app->flows().plus_help.dialog()->findChildren<QPushButton*>()) {
        later_button = later_button || b->text() == "稍后提醒（10 分钟）";
    }
    EXPECT_TRUE(later_button);
    EXPECT_EQ(action(), "等待协助：请手动点一下微信左上角的「+」");

    // An error closes the help dialog without a reply and returns to idle.
    app->set_state(UiState::RUNNING);
    put(core::EngineError{"坏了"});
    app->handle_pending_events();
    EXPECT_EQ(app->flows().plus_help.dialog(), nullptr);
    EXPECT_FALSE(app->flows().plus_help.last_reply().has_value());
    EXPECT_EQ(app->state(), UiState::IDLE);
    EXPECT_EQ(action(), "出错：坏了");
}

TEST_F(AppTest, F9GivesOneEventPerPress)
{
    app->hotkey().step(true);
    EXPECT_EQ(app->events().size(), 0u);  // idle
    app->hotkey().step(false);
    app->set_state(UiState::RUNNING);
    for (int i = 0; i < 20; ++i) {
        app->hotkey().step(true);
    }
    auto events = app->events().drain();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<core::HotkeyPause>(events[0]));
    app->hotkey().step(false);
    app->set_state(UiState::PAUSED);
    app->hotkey().step(true);
    events = app->events().drain();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<core::HotkeyResume>(events[0]));
    EXPECT_FALSE(app->hotkey().step(std::nullopt));
}

TEST_F(AppTest, WhereF9CannotBeReadFromOutsideTheWindowTakesItAsAShortcut)
{
    for (const bool readable : {true, false}) {
        SCOPED_TRACE(readable ? "read anywhere" : "not readable");
        sim::SimDesktop system{clock};
        system.set_key_state_readable(readable);
        AppDeps deps = make_deps();
        deps.system = &system;
        deps.hotkey = true;
        MainWindow window(std::move(deps));
        QShortcut* f9 = nullptr;
        for (QShortcut* s : window.findChildren<QShortcut*>()) {
            f9 = s->key() == QKeySequence(Qt::Key_F9) ? s : f9;
        }
        // Read anywhere, the key thread has it: a shortcut as well would act twice.
        ASSERT_EQ(f9 != nullptr, !readable);
        if (f9 == nullptr) {
            continue;
        }
        window.set_state(UiState::RUNNING);
        f9->activated();
        auto events = window.events().drain();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_TRUE(std::holds_alternative<core::HotkeyPause>(events[0]));
        window.set_state(UiState::PAUSED);
        f9->activated();
        events = window.events().drain();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_TRUE(std::holds_alternative<core::HotkeyResume>(events[0]));
    }
}

TEST_F(AppTest, StartRefusedWhileATableIsOpenElsewhere)
{
    desktop.hold_file_open(utils::path_text(input()), true);
    desktop.hold_file_open(utils::path_text(failed()), true);
    app->on_start();
    EXPECT_EQ(app->state(), UiState::IDLE);
    EXPECT_EQ(app->run().scheduler(), nullptr);
    EXPECT_EQ(action(), "请先关闭：输入数据.xlsx、未成功添加.xlsx");
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].title, "数据表正在被打开");
    EXPECT_EQ(prompter.shown[0].text,
              "下面这些表正被别的程序（Excel / WPS）打开着：\n\n\u3000· 输入数据.xlsx\n\u3000· 未成功添加.xlsx\n\n"
              "请先在 Excel / WPS 里关掉它们，再点「开始」。\n关掉之前记得先按 Ctrl+S 保存，别把刚填进去的名单丢了。");
    EXPECT_FALSE(fs::exists(config()));

    // While paused the word is "继续".
    app->set_state(UiState::PAUSED);
    app->on_start();
    ASSERT_EQ(prompter.shown.size(), 2u);
    EXPECT_NE(prompter.shown[1].text.find("再点「继续」"), std::string::npos);
}

TEST_F(AppTest, InvalidParametersBlockANewRun)
{
    app->params_panel()->interval_min()->setCurrentText("90");
    app->params_panel()->interval_max()->setCurrentText("30");
    app->on_start();
    EXPECT_EQ(action(), "参数有误：间隔下限不能大于上限");
    EXPECT_EQ(app->state(), UiState::IDLE);
    EXPECT_EQ(app->run().scheduler(), nullptr);
    EXPECT_FALSE(fs::exists(config()));

    // Closing still goes on and leaves the file unwritten.
    EXPECT_TRUE(app->run().confirm_close());
    EXPECT_FALSE(fs::exists(config()));
    EXPECT_EQ(action(), "参数有误：间隔下限不能大于上限");
}

TEST_F(AppTest, ARunGoesFromStartToIdleAndDiscardsOldEvents)
{
    write_input({{"甲公司", "张三", "13800138000", "", ""}});
    wechat.directory["13800138000"] = "found";
    put(core::Paused{});  // left over from an earlier run
    app->on_start();
    EXPECT_EQ(app->state(), UiState::RUNNING);
    ASSERT_NE(app->run().scheduler(), nullptr);
    EXPECT_TRUE(fs::exists(config()));
    ASSERT_TRUE(pump_until([&] { return app->state() == UiState::IDLE; }));
    EXPECT_EQ(wechat.sent_to("13800138000"), 1);
    EXPECT_EQ(app->status_panel()->text(StatusKey::TODAY), "1");
    // No row is under way any more: the round's outcome stands where the last row's stood.
    EXPECT_EQ(app->status_panel()->text(StatusKey::RESULT), "本轮：已发送申请 1");
    EXPECT_EQ(app->status_panel()->text(StatusKey::CURRENT), "—");
    EXPECT_EQ(app->status_panel()->text(StatusKey::VERIFY), "—");
    EXPECT_EQ(app->status_panel()->text(StatusKey::PROGRESS), "第 1 / 1 条");
}

// Holds the worker inside a search until released.
struct Gate {
    std::atomic<bool> entered{false};
    std::atomic<bool> open{false};
    void wait()
    {
        entered = true;
        while (!open) {
            std::this_thread::yield();
        }
    }
};

TEST_F(AppTest, PauseWaitsForTheEngineThenCloseStopsWithoutAsking)
{
    write_input({{"甲公司", "张三", "13800138000", "", ""}, {"乙公司", "李四", "13900139000", "", ""}});
    wechat.directory["13800138000"] = "found";
    wechat.directory["13900139000"] = "found";
    Gate gate;
    wechat.on_search = [&](const std::string&) {
        if (!gate.open) {
            gate.wait();
        }
    };
    app->on_start();
    ASSERT_TRUE(test::process_until([&] { return gate.entered.load(); }));
    app->on_pause();
    EXPECT_EQ(app->pause_button()->text(), "正在暂停…");
    EXPECT_FALSE(app->pause_button()->isEnabled());
    EXPECT_EQ(action(), "暂停中：等当前这一步完成…");
    EXPECT_EQ(app->state(), UiState::RUNNING);
    gate.open = true;
    ASSERT_TRUE(pump_until([&] { return app->state() == UiState::PAUSED; }));
    EXPECT_EQ(app->start_button()->text(), "继 续");
    EXPECT_EQ(app->pause_button()->text(), "暂 停（F9）");
    ASSERT_TRUE(app->run().scheduler()->running());

    // Closing during a user pause asks nothing.
    EXPECT_TRUE(app->run().confirm_close());
    EXPECT_TRUE(prompter.shown.empty());
    EXPECT_FALSE(app->run().scheduler()->running());
    EXPECT_EQ(action(), "正在保存数据…");
}

TEST_F(AppTest, ResumeTakesTheLiveParameters)
{
    write_input({{"甲公司", "张三", "13800138000", "", ""}, {"乙公司", "李四", "13900139000", "", ""}});
    wechat.directory["13800138000"] = "found";
    wechat.directory["13900139000"] = "found";
    Gate gate;
    wechat.on_search = [&](const std::string&) {
        if (!gate.open) {
            gate.wait();
        }
    };
    app->on_start();
    ASSERT_TRUE(test::process_until([&] { return gate.entered.load(); }));
    app->on_pause();
    gate.open = true;
    ASSERT_TRUE(pump_until([&] { return app->state() == UiState::PAUSED; }));
    app->params_panel()->tag()->setText("老客户");
    app->params_panel()->interval_max()->setCurrentText("abc");  // read as the lower bound, 5
    core::Scheduler* before = app->run().scheduler();
    app->on_start();
    EXPECT_EQ(app->run().scheduler(), before);
    EXPECT_EQ(app->run().scheduler()->settings().tag, "老客户");
    EXPECT_EQ(app->settings().tag, "老客户");
    EXPECT_EQ(app->run().scheduler()->settings().interval_max, 5);
    ASSERT_TRUE(pump_until([&] { return app->state() == UiState::IDLE; }));
    ASSERT_EQ(wechat.journal.size(), 2u);
    EXPECT_EQ(wechat.journal[1].tag, "老客户");
}

TEST_F(AppTest, ClosingDuringARunAsksThenStops)
{
    write_input({{"甲公司", "张三", "13800138000", "", ""}});
    wechat.directory["13800138000"] = "found";
    Gate gate;
    wechat.on_search = [&](const std::string&) { gate.wait(); };
    app->on_start();
    ASSERT_TRUE(test::process_until([&] { return gate.entered.load(); }));

    prompter.answers = {true};  // keep running
    EXPECT_FALSE(app->run().confirm_close());
    EXPECT_TRUE(app->run().scheduler()->running());
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].title, "任务进行中");

    prompter.answers = {false};  // pause, save and quit
    prompter.on_ask = [&] { gate.open = true; };
    EXPECT_TRUE(app->run().confirm_close());
    EXPECT_FALSE(app->run().scheduler()->running());
    EXPECT_EQ(app->run().scheduler()->pause_reason(), core::PauseReason{core::PauseCause::CLOSING});
    EXPECT_TRUE(fs::exists(config()));
}

TEST_F(AppTest, PlusHelpRepliesReachTheEngine)
{
    struct Case {
        const char* button;
        UiState end;
        // A number of its own: a number applied to in an earlier batch is skipped.
        const char* phone;
    };
    const Case cases[] = {{"我已点开", UiState::IDLE, "13800138000"},
                          {"稍后提醒（10 分钟）", UiState::IDLE, "13800138001"},
                          {"暂停任务", UiState::PAUSED, "13800138002"}};
    for (const auto& c : cases) {
        data::clear_input_rows(input());
        write_input({{"甲公司", "张三", c.phone, "", ""}});
        wechat.directory[c.phone] = "found";
        wechat.plus_failures = 1;
        wechat.hints.clear();
        fs::remove(data() / "checkpoint.json");
        app->set_state(UiState::IDLE);
        app->on_start();
        ASSERT_TRUE(pump_until([&] { return app->flows().plus_help.dialog() != nullptr; })) << c.button;
        ASSERT_TRUE(app->flows().plus_help.dialog()->press(c.button));
        EXPECT_EQ(app->flows().plus_help.dialog(), nullptr);
        ASSERT_TRUE(pump_until([&] { return !app->run().scheduler()->running(); })) << c.button;
        app->handle_pending_events();
        EXPECT_EQ(app->state(), c.end) << c.button;
        ASSERT_TRUE(app->flows().plus_help.last_reply().has_value());
        EXPECT_FALSE(app->flows().plus_help.last_reply()->position.has_value());
        if (c.end == UiState::IDLE) {
            EXPECT_EQ(wechat.sent_to(c.phone), 1) << c.button;
            wechat.journal.clear();
        }
        // "稍后" opens the menu again after the wait; "我已点开" goes on from the open menu.
        if (std::string(c.button) == "稍后提醒（10 分钟）") {
            EXPECT_EQ(wechat.hints.size(), 2u);
        }
        if (c.end == UiState::PAUSED) {
            // "继续" takes the batch up again where it stood.
            EXPECT_EQ(app->status_panel()->text(StatusKey::STATE), "已暂停");
            app->on_start();
            EXPECT_EQ(app->state(), UiState::RUNNING);
            ASSERT_TRUE(pump_until([&] { return app->state() == UiState::IDLE; })) << c.button;
            EXPECT_EQ(wechat.sent_to(c.phone), 1) << c.button;
        }
    }
}

TEST_F(AppTest, ClickWatchIgnoresClicksOutsideAndTimesOutAfter900Seconds)
{
    // A click outside, then one inside, each held for a moment.
    desktop.schedule(100, [](sim::SimDesktop& d) { d.user_press({500, 500}); });
    desktop.schedule(100.3, [](sim::SimDesktop& d) { d.user_release(); });
    desktop.schedule(200, [](sim::SimDesktop& d) { d.user_press({20, 30}); });
    desktop.schedule(200.3, [](sim::SimDesktop& d) { d.user_release(); });
    put(core::NeedPlus{.rect = {0, 0, 100, 100}, .minutes = 5});
    app->handle_pending_events();
    ASSERT_TRUE(test::process_until([&] { return app->flows().plus_help.dialog() == nullptr; }));
    ASSERT_TRUE(app->flows().plus_help.last_reply().has_value());
    EXPECT_EQ(app->flows().plus_help.last_reply()->kind, core::PlusReplyKind::CLICKED);
    EXPECT_EQ(app->flows().plus_help.last_reply()->position, (platform::Point{20, 30}));

    // Nothing inside for 900 seconds: "later".
    const double start = clock.monotonic();
    put(core::NeedPlus{.rect = {0, 0, 100, 100}});
    app->handle_pending_events();
    ASSERT_TRUE(test::process_until([&] { return app->flows().plus_help.dialog() == nullptr; }));
    EXPECT_EQ(app->flows().plus_help.last_reply()->kind, core::PlusReplyKind::LATER);
    EXPECT_GE(clock.monotonic() - start, 900.0);
    EXPECT_LT(clock.monotonic() - start, 910.0);
}

TEST_F(AppTest, ADeclinedRetrysRowsAreNotOfferedAgainByALaterRun)
{
    write_input({{"甲公司", "张三", "13800138000", "", ""}});
    wechat.directory["13800138000"] = "found";
    wechat.directory["13900139000"] = "found";
    wechat.form_failures = 1000;
    app->on_start();
    ASSERT_TRUE(pump_until([&] { return app->flows().retry.dialog() != nullptr; }));
    ASSERT_TRUE(pump_until([&] { return app->state() == UiState::IDLE; }));
    // Declined: the input table holds rows the user keeps.
    write_input({{"丁公司", "赵六", "13600136000", "", ""}});
    prompter.answers = {false};
    app->flows().retry.dialog()->press("再试一次");
    ASSERT_EQ(app->flows().retry.dialog(), nullptr);

    // A later run with a failure of its own: only that one is retried.
    write_input({{"乙公司", "李四", "13900139000", "", ""}});
    app->on_start();
    ASSERT_TRUE(pump_until([&] { return app->flows().retry.dialog() != nullptr; }));
    ASSERT_TRUE(pump_until([&] { return app->state() == UiState::IDLE; }));
    prompter.answers = {true};
    app->flows().retry.dialog()->press("再试一次");
    const auto retried = data::read_input_rows(input());
    ASSERT_EQ(retried.size(), 1u);
    EXPECT_EQ(retried[0].name, "李四");
    ASSERT_TRUE(pump_until([&] { return app->state() == UiState::IDLE; }));
}

TEST_F(AppTest, RetryRewritesBothTablesAndStartsARetryRun)
{
    // Every form fails: the row ends as a passing failure and is offered.
    write_input({{"甲公司", "张三", "13800138000", "", "老客户"}});
    wechat.directory["13800138000"] = "found";
    wechat.form_failures = 1000;
    app->on_start();
    ASSERT_TRUE(pump_until([&] { return app->flows().retry.dialog() != nullptr; }));
    ASSERT_TRUE(pump_until([&] { return app->state() == UiState::IDLE; }));
    ASSERT_EQ(data::read_failed_rows(failed()).size(), 1u);
    // Another failure that is not a retry row stays in the ledger.
    auto rows = data::read_failed_rows(failed());
    rows.push_back({"丙公司", "王五", "13700137000", "", "老客户"});
    data::write_failed_rows(failed(), rows);
    // Rows in the input table: the user is asked; No changes nothing.
    write_input({{"丁公司", "赵六", "13600136000", "", ""}});
    prompter.answers = {false};
    app->flows().retry.dialog()->press("再试一次");
    EXPECT_EQ(action(), "已取消重试，输入表原有数据保持不变");
    EXPECT_EQ(data::read_input_rows(input()).size(), 1u);
    EXPECT_EQ(data::read_failed_rows(failed()).size(), 2u);

    // The offer again; this time Yes.
    app->flows().retry.offer(1);
    wechat.form_failures = 0;
    prompter.answers = {true};
    core::Scheduler* old = app->run().scheduler();
    app->flows().retry.dialog()->press("再试一次");
    ASSERT_NE(app->run().scheduler(), old);
    EXPECT_TRUE(app->run().scheduler()->retry_mode());
    EXPECT_EQ(app->state(), UiState::RUNNING);
    EXPECT_EQ(action(), "重试 1 条：启动中…");
    ASSERT_TRUE(pump_until([&] { return app->state() == UiState::IDLE; }));
    EXPECT_EQ(wechat.sent_to("13800138000"), 1);
    const auto kept = data::read_failed_rows(failed());
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0][1], "王五");
}

fs::path write_sheet(const fs::path& path, std::vector<std::string_view> headers,
                     const std::vector<std::vector<std::string>>& rows)
{
    auto book = data::new_table("Sheet1", headers, {});
    for (const auto& r : rows) {
        data::append_text_row(book.active_sheet(), r, {});
    }
    data::atomic_saver().save(book, path);
    return path;
}

TEST_F(AppTest, DroppedFileIsOfferedAndImported)
{
    // What the last batch left on the panel.
    put(core::StatusUpdate{.current = "丁公司 | 王五", .progress = "第 30 / 30 条", .result = "已发送申请"});
    put(core::BatchProgress{.done = 30, .total = 30});
    app->handle_pending_events();
    write_sheet(data() / u8"名单.xlsx", {"公司", "姓名", "手机号"},
                {{"甲公司", "张三", "13800138000"}, {"乙公司", "李四", "13900139000"}});
    prompter.answers = {true};
    app->flows().imports.check_dropped();
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].title, "发现待导入的文件");
    EXPECT_EQ(action(), "已导入 2 条到输入数据（原文件已移到 data\\已导入）");
    // The last batch's row and bars no longer describe the table.
    EXPECT_EQ(app->status_panel()->text(StatusKey::PROGRESS), "—");
    EXPECT_EQ(app->status_panel()->text(StatusKey::CURRENT), "—");
    EXPECT_EQ(app->status_panel()->text(StatusKey::RESULT), "—");
    EXPECT_TRUE(app->progress_view()->isHidden());
    EXPECT_EQ(data::read_input_rows(input()).size(), 2u);
    EXPECT_TRUE(fs::exists(data() / u8"已导入" / u8"名单.xlsx"));

    // Declined: left in place and not offered again.
    write_sheet(data() / u8"二号.xlsx", {"公司", "手机号"}, {{"丙公司", "13700137000"}});
    prompter.answers = {false};
    app->flows().imports.check_dropped();
    app->flows().imports.check_dropped();
    EXPECT_EQ(prompter.shown.size(), 2u);
    EXPECT_TRUE(fs::exists(data() / u8"二号.xlsx"));
}

TEST_F(AppTest, UnrecognisedHeaderAsksForTheColumnsAndRemembersThem)
{
    write_sheet(data() / u8"客户.xlsx", {"单位", "号", "杂项"}, {{"甲公司", "", "x"}, {"乙公司", "", "y"}});
    // The phone column holds no numbers either, so it cannot be guessed.
    app->flows().imports.check_dropped();
    ASSERT_NE(app->flows().imports.mapping_dialog(), nullptr);
    auto combos = app->flows().imports.mapping_dialog()->findChildren<QComboBox*>();
    ASSERT_EQ(combos.size(), 3u);
    EXPECT_EQ(combos[0]->currentText(), "公司");
    // Nothing chosen as a phone: warned, still open.
    app->flows().imports.mapping_dialog()->press("导入到输入数据");
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].title, "还差一列电话");
    ASSERT_NE(app->flows().imports.mapping_dialog(), nullptr);

    combos[1]->setCurrentText("其他电话");
    app->flows().imports.mapping_dialog()->press("导入到输入数据");
    EXPECT_EQ(app->flows().imports.mapping_dialog(), nullptr);
    EXPECT_EQ(app->settings().import_mapping.at(data::normalize_header("号")), "other_phones");
    EXPECT_EQ(data::load(config()).import_mapping.at(data::normalize_header("号")), "other_phones");
    EXPECT_EQ(data::read_input_rows(input()).size(), 2u);
}

TEST_F(AppTest, ADamagedSettingsFileKeepsWhatItCanAndSaysSoOnce)
{
    nivora::test::write_text(config(),
                             R"({"interval_min": 30, "daily_limit": 1e999, "tag": "同事", "greeting_text": "您好)");
    MainWindow second(make_deps(), std::nullopt);
    EXPECT_EQ(second.settings().interval_min, 30);
    EXPECT_EQ(second.settings().tag, "同事");
    EXPECT_EQ(second.settings().daily_limit, data::DEFAULTS.daily_limit);
    EXPECT_EQ(
        second.status_panel()->text(StatusKey::ACTION).toStdString(),
        "设置文件 config.json 有损坏：2 项设置读不出，已恢复默认（daily_limit、greeting_text），其余设置都已保留；"
        "原文件另存为 config.json.bak");
    EXPECT_TRUE(fs::exists(dir.path() / "config.json.bak"));

    // The next start reads the file the first one saved, and says nothing.
    data::save(second.settings(), config());
    MainWindow third(make_deps(), std::nullopt);
    EXPECT_EQ(third.settings().tag, "同事");
    EXPECT_EQ(third.status_panel()->text(StatusKey::ACTION).toStdString(), "—");
}

TEST_F(AppTest, SavingTheImportMappingKeepsThePlusPositionTheEngineStored)
{
    app->settings().plus_button_rel = std::array<double, 2>{0.1, 0.1};
    // The engine remembered a newer position while the window was open.
    data::Settings on_disk = app->settings();
    on_disk.plus_button_rel = std::array<double, 2>{0.25, 0.05};
    data::save(on_disk, config());

    write_sheet(data() / u8"客户.xlsx", {"单位", "号"}, {{"甲公司", ""}});
    app->flows().imports.check_dropped();
    ASSERT_NE(app->flows().imports.mapping_dialog(), nullptr);
    app->flows().imports.mapping_dialog()->findChildren<QComboBox*>()[1]->setCurrentText("其他电话");
    app->flows().imports.mapping_dialog()->press("导入到输入数据");

    const data::Settings saved = data::load(config());
    EXPECT_EQ(saved.import_mapping.at(data::normalize_header("号")), "other_phones");
    ASSERT_TRUE(saved.plus_button_rel.has_value());
    EXPECT_EQ(*saved.plus_button_rel, (std::array<double, 2>{0.25, 0.05}));
}

TEST_F(AppTest, SheetWithoutHeaderAsksForTheColumnsAndImportsTheFirstContact)
{
    // The first contact sits in row 1, where a header would be.
    write_sheet(data() / u8"无表头.xlsx", {"甲公司", "张三", "13800138000"}, {{"乙公司", "李四", "13900139000"}});
    app->flows().imports.check_dropped();
    RunDialog* dialog = app->flows().imports.mapping_dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->heading_text(), "「无表头.xlsx」没有表头，第一行也是联系人");
    const auto labels = dialog->findChild<QScrollArea*>("mappingList")->findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 3u);
    EXPECT_EQ(labels[1]->text(), "第 2 列（张三）");
    auto combos = dialog->findChildren<QComboBox*>();
    ASSERT_EQ(combos.size(), 3u);
    EXPECT_EQ(combos[2]->currentText(), "电话号码");

    combos[0]->setCurrentText("公司");
    combos[1]->setCurrentText("姓名");
    dialog->press("导入到输入数据");
    const auto rows = data::read_input_rows(input());
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].name, "张三");
    EXPECT_EQ(rows[0].phone, "13800138000");
    // Empty headers are nothing to remember.
    EXPECT_TRUE(app->settings().import_mapping.empty());
}

}  // namespace
}  // namespace nivora::ui

namespace nivora::ui {
namespace {

class ArchiveTest : public AppTest {
protected:
    // An output ledger of `count` rows processed `days_ago` days before the clock's today.
    void write_output(int count, int days_ago)
    {
        auto book = data::new_table("Sheet1", data::OUTPUT_HEADERS, {});
        const std::string when =
            utils::format_local(clock.now() - std::chrono::hours(24 * days_ago), "%Y-%m-%d 10:00:00");
        for (int i = 0; i < count; ++i) {
            const std::vector<std::string> row = {"公司",       "某人", "13800138000", "",  "",
                                                  "已发送申请", "",     "13800138000", when};
            data::append_text_row(book.active_sheet(), row, {});
        }
        data::atomic_saver().save(book, data() / u8"输出结果.xlsx");
    }
};

TEST_F(ArchiveTest, OfferedForOldOrManyRows)
{
    const std::tuple<int, int, bool> cases[] = {{100, 15, true}, {100, 14, false}, {3001, 0, true}, {3000, 0, false}};
    for (const auto& [count, days, offered] : cases) {
        write_output(count, days);
        app->flows().archive.check_output_ledger();
        EXPECT_EQ(app->flows().archive.dialog() != nullptr, offered) << count << " rows, " << days << " days";
        if (app->flows().archive.dialog() != nullptr) {
            app->flows().archive.dialog()->dismiss();
            app->flows().plus_help.close();
        }
        app.reset();
        SetUp();
    }
}

TEST_F(ArchiveTest, NotNowKeepsQuietForSevenDaysAndYesArchivesFromThenOn)
{
    write_output(100, 20);
    app->flows().archive.check_output_ledger();
    ASSERT_NE(app->flows().archive.dialog(), nullptr);
    app->flows().archive.dialog()->press("暂不清理");
    EXPECT_EQ(app->flows().archive.dialog(), nullptr);
    EXPECT_EQ(action(), "已暂不清理，7 天内不再提醒");
    EXPECT_EQ(data::load(config()).archive_prompt_date, utils::format_date_iso(clock.now()));

    app->settings().archive_prompt_date = utils::format_date_iso(clock.now() - std::chrono::hours(24 * 6));
    app->flows().archive.check_output_ledger();
    EXPECT_EQ(app->flows().archive.dialog(), nullptr);
    app->settings().archive_prompt_date = utils::format_date_iso(clock.now() - std::chrono::hours(24 * 7));
    app->flows().archive.check_output_ledger();
    ASSERT_NE(app->flows().archive.dialog(), nullptr);
    app->flows().archive.dialog()->press("备份并清理");
    EXPECT_TRUE(app->settings().auto_archive);
    EXPECT_TRUE(data::load(config()).auto_archive);
    EXPECT_EQ(data::count_output_rows(data() / u8"输出结果.xlsx"), 0);
    EXPECT_NE(action().find("已归档 100 条旧记录到 data\\历史数据\\"), std::string::npos) << action();
}

TEST_F(ArchiveTest, NothingWhileABatchIsUnfinished)
{
    write_output(100, 20);
    model::Checkpoint c;
    c.status = model::BatchStatus::PAUSED;
    model::save(c, data() / "checkpoint.json", clock);
    app->flows().archive.check_output_ledger();
    EXPECT_EQ(app->flows().archive.dialog(), nullptr);
}

TEST_F(AppTest, SpareHeightGoesToTheStatusPanelWhenTheParametersFit)
{
    app->fit().rebalance(2000);
    ASSERT_TRUE(app->fit().fits().has_value());
    EXPECT_TRUE(*app->fit().fits());
    EXPECT_EQ(app->fit().body()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    app->fit().rebalance(500);
    EXPECT_FALSE(*app->fit().fits());
    EXPECT_EQ(app->fit().body()->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
}

}  // namespace
}  // namespace nivora::ui

namespace nivora::ui {
namespace {

TEST_F(AppTest, UnreadableFileIsSetAsideAfterFiveTriesAndAnEmptyOneSilently)
{
    nivora::test::write_text(data() / u8"坏.xlsx", "not a workbook");
    for (int i = 0; i < 4; ++i) {
        app->flows().imports.check_dropped();
    }
    EXPECT_FALSE(app->flows().imports.skipped().contains("坏.xlsx"));
    EXPECT_EQ(action(), "—");
    app->flows().imports.check_dropped();
    EXPECT_TRUE(app->flows().imports.skipped().contains("坏.xlsx"));
    EXPECT_EQ(action(), "坏.xlsx 读取失败，已暂时忽略");

    write_sheet(data() / u8"空.xlsx", {"公司", "手机号"}, {});
    app->flows().imports.check_dropped();
    EXPECT_TRUE(app->flows().imports.skipped().contains("空.xlsx"));
    EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(AppTest, AnOldFormatFileIsExplainedOnceAndSetAside)
{
    const std::string advice = " 是旧版 .xls 或加了密码的表格，读不了，已跳过：请另存为 .xlsx 后再放进来";
    // A real .xls, and an old workbook that only carries the new extension.
    nivora::test::write_text(data() / u8"旧表.xls", "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1");
    nivora::test::write_text(data() / u8"改名.xlsx",
                             std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1") + std::string(600, '\0'));
    const struct {
        const char* name;
    } cases[] = {{"旧表.xls"}, {"改名.xlsx"}};
    for (const auto& c : cases) {
        const std::size_t before = prompter.shown.size();
        app->flows().imports.check_dropped();
        ASSERT_EQ(prompter.shown.size(), before + 1) << c.name;
        EXPECT_EQ(prompter.shown.back().title, "这个文件读不了");
        EXPECT_NE(prompter.shown.back().text.find(c.name), std::string::npos);
        EXPECT_EQ(action(), c.name + advice);
        EXPECT_TRUE(app->flows().imports.skipped().contains(c.name));
    }
    app->flows().imports.check_dropped();
    EXPECT_EQ(prompter.shown.size(), 2u);
}

TEST_F(AppTest, AnEncryptedWorkbookIsExplainedOnceWithWhatToDo)
{
    std::string stream_name;
    for (char c : std::string("EncryptedPackage")) {
        stream_name += c;
        stream_name += '\0';
    }
    nivora::test::write_text(data() / u8"加密.xlsx",
                             std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1") + std::string(600, '\0') + stream_name);
    app->flows().imports.check_dropped();
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown.back().title, "这个文件读不了");
    EXPECT_NE(prompter.shown.back().text.find("用密码进行加密"), std::string::npos) << prompter.shown.back().text;
    EXPECT_EQ(action(), "加密.xlsx 读不了，已跳过");
    app->flows().imports.check_dropped();
    EXPECT_EQ(prompter.shown.size(), 1u);
}

TEST_F(AppTest, DroppedFilesWaitWhileARunIsOn)
{
    write_sheet(data() / u8"名单.xlsx", {"公司", "手机号"}, {{"甲公司", "13800138000"}});
    app->set_state(UiState::PAUSED);
    app->flows().imports.check_dropped();
    EXPECT_TRUE(prompter.shown.empty());
    app->set_state(UiState::IDLE);
    prompter.answers = {true};
    app->flows().imports.check_dropped();
    EXPECT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(data::read_input_rows(input()).size(), 1u);
}

}  // namespace
}  // namespace nivora::ui

namespace nivora::ui {
namespace {

TEST_F(AppTest, ProgressBarsAndTheExpectedEndFollowTheBatch)
{
    BatchProgressView* view = app->progress_view();
    EXPECT_TRUE(view->isHidden()) << "nothing to show before a batch";
    app->set_state(UiState::RUNNING);
    put(core::BatchProgress{.daily_limit = 0, .done = 0, .total = 10});
    app->handle_pending_events();
    EXPECT_FALSE(view->isHidden());
    EXPECT_EQ(view->batch_text(), "0 / 10 条");
    EXPECT_EQ(view->today_text(), "") << "no limit, no second bar";
    // Before any pace: 10 rows of (5 s interval + 20 s) = about 4 minutes.
    EXPECT_NE(view->finish_text().indexOf("跑完（约 4 分钟）"), -1) << view->finish_text().toStdString();

    // Two rows in 10 minutes of running time: 5 minutes a row from now on.
    for (long long done : {1, 2}) {
        clock.sleep(std::chrono::minutes(5));
        put(core::BatchProgress{.daily_limit = 5, .done = done, .sent_today = done + 2, .total = 10});
        app->handle_pending_events();
    }
    EXPECT_EQ(view->pace().rows, 2);
    EXPECT_EQ(view->today_text(), "已发送申请 4 / 5");
    // The limit (one send left) comes before the 8 rows left.
    EXPECT_NE(view->finish_text().indexOf("达到每日上限（约 5 分钟）"), -1) << view->finish_text().toStdString();

    // An hour paused is not part of the pace.
    put(core::Paused{{core::PauseCause::USER}});
    app->handle_pending_events();
    EXPECT_NE(view->finish_text().indexOf("继续后重新计算"), -1);
    clock.sleep(std::chrono::hours(1));
    put(core::Resumed{});
    app->handle_pending_events();
    clock.sleep(std::chrono::minutes(5));
    put(core::BatchProgress{.daily_limit = 5, .done = 3, .sent_today = 5, .total = 10});
    app->handle_pending_events();
    EXPECT_EQ(view->pace().rows, 2) << "the first progress after a pause restarts the clock";
    EXPECT_DOUBLE_EQ(view->pace().seconds, 600);
    EXPECT_EQ(view->finish_text(), "今天已到每日上限，剩下的明天或调高上限后再跑");
}

TEST_F(AppTest, ThePauseThatNeedsTheUserAndTheEndAreTold)
{
    const struct {
        const char* what;
        core::Event event;
        std::optional<QString> line;
    } cases[] = {
        {"the user's own pause", core::Paused{{core::PauseCause::USER}}, std::nullopt},
        {"leaving the program", core::Paused{{core::PauseCause::CLOSING}}, std::nullopt},
        {"the user's own stop", core::Paused{{core::PauseCause::STOPPED}}, std::nullopt},
        {"the user pressed 暂停任务 in the \"+\" help",
         core::Paused{{core::PauseCause::PLUS_DECLINED, "未能自动定位「+」按钮（用户选择先不处理）"}}, std::nullopt},
        {"a risk prompt", core::Paused{{core::PauseCause::RISK, "微信提示「操作过于频繁」，已暂停。\n请先确认"}},
         "微信提示「操作过于频繁」，已暂停。 请先确认"},
        {"the daily limit",
         core::Finished{.end = core::BatchEnd::DAILY_LIMIT, .today = {.success = 52, .sent = 50}, .daily_limit = 50},
         "今日成功 52 个。今日已发送 50 条申请，达到上限 50 条，已自动停止；第二天或调高上限后点「开始」继续"},
        {"every row done", core::Finished{.end = core::BatchEnd::ALL_DONE, .today = {.success = 3, .sent = 2}},
         "今日成功 3 个。全部处理完毕"},
        {"an end in a pause was told by its pause", core::Finished{.end = core::BatchEnd::PAUSED}, std::nullopt},
        {"nothing to run", core::Finished{.end = core::BatchEnd::NOTHING_TO_DO}, std::nullopt},
        {"an error", core::EngineError{"磁盘满了"}, "出错：磁盘满了"},
        {"the plus", core::NeedPlus{}, "没认出微信的「+」，请在微信里点一下「+」"},
        {"a row", core::RowRecorded{}, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto notice = notice_for(c.event);
        ASSERT_EQ(notice.has_value(), c.line.has_value()) << c.what;
        if (notice) {
            EXPECT_EQ(notice->line, *c.line) << c.what;
        }
    }

    // Through the window: the reason reaches the notification and the
    // window is not raised over WeChat.
    app->set_state(UiState::RUNNING);
    const core::PauseReason save_failed{core::PauseCause::SAVE_FAILED,
                                        "保存失败：请先关闭 data 文件夹里的 Excel 表，再点「继续」重试"};
    put(core::StatusUpdate{.action = save_failed, .state = core::RunState::SAVE_FAILED});
    put(core::Paused{save_failed});
    app->handle_pending_events();
    ASSERT_TRUE(app->attention().last().has_value());
    EXPECT_EQ(app->attention().last()->title, "Nivora 已暂停，需要你处理");
    EXPECT_FALSE(app->isActiveWindow());
}

TEST_F(AppTest, AnEmptyInputTableShowsTheFirstStepsUntilContactsArrive)
{
    FirstStartGuide* guide = app->first_start_guide();
    EXPECT_FALSE(guide->isHidden()) << "the new input table holds no contact";
    write_input({{.name = "王五", .phone = "13800001111"}});
    app->handle_pending_events();
    EXPECT_TRUE(guide->isHidden());
    write_input({});
    app->handle_pending_events();
    EXPECT_FALSE(guide->isHidden());
    // Not while a batch runs.
    app->set_state(UiState::RUNNING);
    app->handle_pending_events();
    EXPECT_TRUE(guide->isHidden());
}

TEST_F(AppTest, TheStatisticsReadTheLedgersOffTheWindowsThread)
{
    {
        data::OutputWriter writer(data() / u8"输出结果.xlsx");
        data::OutputRow r;
        r.phone = "13800000001";
        r.used_phone = "13900000002";
        r.status = "已发送申请";
        r.processed_at = "2025-03-14 09:30:00";  // the window clock's day
        writer.append_recorded(r);
        ASSERT_TRUE(writer.close());
    }
    StatsView* view = app->show_stats();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(app->show_stats(), view) << "one statistics window";
    ASSERT_TRUE(test::process_until([&] { return view->loaded(); }));
    EXPECT_EQ(view->stats()->total(data::OutcomeKind::SENT), 1);
    EXPECT_EQ(view->stats()->days.back().date, "2025-03-14");
    EXPECT_EQ(
        second_number_line(*view->stats()),
        "近 30 天共处理 1 行，发出申请 1 个；发出申请或已是好友的 1 行里，1 行（100.0%）用的是第二个或之后的号码");
    view->close();
}

TEST_F(AppTest, TheFooterShowsADownloadAddressOnlyWhenTheBuildNamesOne)
{
    auto* field = app->findChild<QLineEdit*>("copyField");
    if (download_address().isEmpty()) {
        EXPECT_EQ(app->findChild<QWidget*>("downloadLine"), nullptr);
        EXPECT_EQ(field, nullptr);
    } else {
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->text(), download_address());
        EXPECT_TRUE(field->isReadOnly());
    }
}

}  // namespace
}  // namespace nivora::ui
