#pragma once

// A main window over a fake WeChat and a fake clock in a home folder of its
// own, with message boxes answered from a script.
#include "core/engine_fixture.h"
#include "data/excel_io.h"
#include "ui/app.h"
#include "ui/qt_support.h"
#include "ui/run_control.h"
#include "ui/status_panel.h"
#include "utils/paths.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <mutex>

namespace nivora::ui::test {

// Shared by the worker, the watch thread and the test: every sleep moves it on at once.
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

// Answers yes to every question and records every box.
class RecordingPrompter final : public Prompter {
public:
    struct Shown {
        std::string kind;
        std::string title;
        std::string text;
    };
    std::vector<Shown> shown;

    bool ask_yes_no(QWidget*, const QString& title, const QString& text) override
    {
        shown.push_back({"ask", title.toStdString(), text.toStdString()});
        return true;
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

class WindowTest : public ::testing::Test {
protected:
    nivora::test::TempDir dir;
    nivora::test::ScopedEnv home{"NIVORA_HOME", utils::path_text(dir.path())};
    LoopClock clock;
    sim::SimDesktop desktop{clock};
    core::test::FakeWeChat wechat;
    RecordingPrompter prompter;
    std::unique_ptr<MainWindow> app;

    std::filesystem::path data() const { return dir.path() / "data"; }
    std::filesystem::path input() const { return data() / u8"输入数据.xlsx"; }
    std::filesystem::path temp() const { return data() / u8"临时添加数据.xlsx"; }
    std::filesystem::path output() const { return data() / u8"输出结果.xlsx"; }
    std::filesystem::path failed() const { return data() / u8"未成功添加.xlsx"; }

    void SetUp() override
    {
        qt_app();
        open_window();
    }
    void TearDown() override { close_window(); }

    // A window as the program opens one at start-up (the files as they are now).
    void open_window()
    {
        close_window();
        data::Settings s;
        s.interval_min = 5;
        s.interval_max = 5;
        s.status_feedback = "关闭";
        AppDeps deps;
        deps.desktop = &desktop;
        deps.make_port = [this](const core::PortOptions&) { return std::make_unique<core::test::PortOf>(wechat); };
        deps.clock = &clock;
        deps.random = std::make_shared<utils::Random>(7);
        deps.prompter = &prompter;
        deps.timers = false;
        deps.hotkey = false;
        deps.show = false;
        deps.plus_poll_ms = 1;
        app = std::make_unique<MainWindow>(std::move(deps), s);
    }
    void close_window()
    {
        if (app && app->run().scheduler() != nullptr) {
            app->run().scheduler()->stop();
            app->run().scheduler()->join(10);
        }
        app.reset();
    }

    std::string action() const { return app->status_panel()->text(ui::StatusKey::ACTION).toStdString(); }
    template <typename F> bool pump_until(F condition)
    {
        return process_until([&] {
            app->handle_pending_events();
            return condition();
        });
    }
    void write_input(const std::vector<data::InputRecord>& rows) { data::write_input_rows(input(), rows); }
    // Starts a batch and waits for its end.
    void run_batch()
    {
        app->on_start();
        ASSERT_TRUE(pump_until([&] { return app->state() != UiState::RUNNING; }));
        app->handle_pending_events();
    }
};

}  // namespace nivora::ui::test
