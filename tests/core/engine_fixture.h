#pragma once

#include "core/scheduler.h"
#include "sim/sim_desktop.h"
#include "utils/paths.h"

#include "support/held_table_saver.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <ostream>
#include <vector>

namespace nivora::core {

// Failing expectations name the cause and the message.
inline void PrintTo(const PauseReason& reason, std::ostream* out)
{
    *out << name(reason.cause) << " \"" << reason.message << "\"";
}

}  // namespace nivora::core

namespace nivora::core::test {

namespace fs = std::filesystem;

// A fake clock whose sleeps also run what the test scheduled for that time:
// the user pressing Continue, closing Excel, answering a help request.
class ScriptedClock final : public utils::Clock {
public:
    ScriptedClock() : now_(utils::from_local(2025, 3, 14, 9)) {}
    utils::TimePoint now() const override { return now_ + std::chrono::duration_cast<std::chrono::seconds>(elapsed()); }
    double monotonic() const override { return seconds_; }
    void sleep(utils::Duration d) override
    {
        seconds_ += std::chrono::duration<double>(d).count();
        while (!script_.empty() && script_.begin()->first <= seconds_) {
            auto fn = std::move(script_.begin()->second);
            script_.erase(script_.begin());
            fn();
        }
        if (seconds_ > 100000) {
            throw std::runtime_error("test clock ran away (nobody resumed?)");
        }
    }
    // Runs fn once the clock has passed `delay` seconds from now.
    void after(double delay, std::function<void()> fn) { script_.emplace(seconds_ + delay, std::move(fn)); }
    double seconds() const { return seconds_; }

private:
    std::chrono::duration<double> elapsed() const { return std::chrono::duration<double>(seconds_); }
    utils::TimePoint now_;
    double seconds_ = 0;
    std::multimap<double, std::function<void()>> script_;
};

struct Sent {
    std::string phone;
    std::string greeting;
    std::string remark;
    std::string tag;
};

// WeChat as the engine sees it: a directory of numbers and a journal of the
// applications that really went out, with hooks to inject what can go wrong.
class FakeWeChat final : public WeChatPort {
public:
    std::map<std::string, std::string> directory;  // phone -> found / already / notfound
    std::vector<Sent> journal;
    std::vector<std::string> searched;
    std::vector<std::string> notes;  // progress messages
    bool self_check_ok = true;
    bool main_present = true;
    // Called before a search; may throw (pause, risk, lookup, timeout).
    std::function<void(const std::string&)> on_search;
    // Called after an application went out; may throw RiskControl(sent).
    std::function<void(const std::string&)> on_sent;
    // Called in the confirm step before the click; may throw (stop, lost foreground).
    std::function<void()> on_confirm;
    // How many times "+" is not recognised before it is.
    int plus_failures = 0;
    bool menu_open_after_click = true;
    int form_failures = 0;
    std::vector<std::optional<platform::Point>> hints;

    SelfCheckResult run_self_check(const LineSink&) override
    {
        return {self_check_ok, self_check_ok ? "本机可正常使用" : "以下项目不支持：微信主窗口"};
    }
    std::optional<wechat::Window> find_main() override
    {
        if (!main_present) {
            return std::nullopt;
        }
        return wechat::Window{1, {0, 0, 1000, 800}};
    }
    std::vector<std::string> close_stale_windows() override { return {}; }
    void set_pause_allowed(bool) override {}
    wechat::Window open_add_friend(std::optional<platform::Point> hint) override
    {
        hints.push_back(hint);
        if (plus_failures > 0) {
            --plus_failures;
            throw wechat::NeedPlusHelp({0, 0, 1000, 800});
        }
        return {2, {100, 100, 500, 600}};
    }
    std::optional<wechat::Window> resume_after_manual_click() override
    {
        if (!menu_open_after_click) {
            menu_open_after_click = true;
            return std::nullopt;
        }
        return wechat::Window{2, {100, 100, 500, 600}};
    }
    SearchVerdict search_phone(const wechat::Window&, const std::string& phone) override
    {
        if (on_search) {
            on_search(phone);
        }
        searched.push_back(phone);
        const auto it = directory.find(phone);
        const std::string kind = it == directory.end() ? "notfound" : it->second;
        if (kind == "already") {
            return {wechat::SearchKind::ALREADY_FRIEND, "已是好友"};
        }
        if (kind == "found") {
            return {wechat::SearchKind::FOUND, "找到用户"};
        }
        return {wechat::SearchKind::NOT_FOUND, "无法找到该用户"};
    }
    wechat::Window open_apply_dialog(const wechat::Window&) override { return {3, {120, 120, 480, 580}}; }
    FormResult fill_application_form(const wechat::Window&, const std::string& greeting, const std::string& remark,
                                     const std::string& tag) override
    {
        pending_ = {"", greeting, remark, tag};
        if (form_failures > 0) {
            --form_failures;
            return {false, {{"验证消息", true, "ok"}, {"备注", false, "读回不一致"}}};
        }
        return {true, {{"验证消息", true, "ok"}, {"备注", true, "ok"}, {"标签", true, "ok"}}};
    }
    bool cancel_dialog(const wechat::Window&) override { return true; }
    std::optional<wechat::Window> reopen_apply_dialog() override { return wechat::Window{4, {120, 120, 480, 580}}; }
    SendResult confirm_send(const wechat::Window&, const std::function<void()>& before_click) override
    {
        if (on_confirm) {
            on_confirm();
        }
        if (before_click) {
            before_click();
        }
        pending_.phone = searched.back();
        journal.push_back(pending_);
        if (on_sent) {
            on_sent(pending_.phone);
        }
        return {true, "已发送"};
    }
    SendResult notify_file_helper(const std::string& text) override
    {
        notes.push_back(text);
        return {true, "ok"};
    }
    void close_window(const wechat::Window&, double) override {}

    // The number of applications that went to a number.
    int sent_to(const std::string& phone) const
    {
        int n = 0;
        for (const auto& s : journal) {
            n += s.phone == phone ? 1 : 0;
        }
        return n;
    }

private:
    Sent pending_;
};

// The scheduler owns its port and drops it at the end of the batch; the test
// keeps the fake and its journal.
class PortOf final : public WeChatPort {
public:
    explicit PortOf(FakeWeChat& w) : w_(w) {}
    SelfCheckResult run_self_check(const LineSink& l) override { return w_.run_self_check(l); }
    std::optional<wechat::Window> find_main() override { return w_.find_main(); }
    std::vector<std::string> close_stale_windows() override { return w_.close_stale_windows(); }
    void set_pause_allowed(bool a) override { w_.set_pause_allowed(a); }
    wechat::Window open_add_friend(std::optional<platform::Point> h) override { return w_.open_add_friend(h); }
    std::optional<wechat::Window> resume_after_manual_click() override { return w_.resume_after_manual_click(); }
    SearchVerdict search_phone(const wechat::Window& a, const std::string& p) override { return w_.search_phone(a, p); }
    wechat::Window open_apply_dialog(const wechat::Window& a) override { return w_.open_apply_dialog(a); }
    FormResult fill_application_form(const wechat::Window& d, const std::string& g, const std::string& r,
                                     const std::string& t) override
    {
        return w_.fill_application_form(d, g, r, t);
    }
    bool cancel_dialog(const wechat::Window& d) override { return w_.cancel_dialog(d); }
    std::optional<wechat::Window> reopen_apply_dialog() override { return w_.reopen_apply_dialog(); }
    SendResult confirm_send(const wechat::Window& d, const std::function<void()>& b) override
    {
        return w_.confirm_send(d, b);
    }
    SendResult notify_file_helper(const std::string& t) override { return w_.notify_file_helper(t); }
    void close_window(const wechat::Window& w, double s) override { w_.close_window(w, s); }

private:
    FakeWeChat& w_;
};

// A home folder with the tables, a fake WeChat and a scheduler factory.
class EngineTest : public ::testing::Test {
protected:
    nivora::test::TempDir dir;
    nivora::test::ScopedEnv home{"NIVORA_HOME", utils::path_text(dir.path())};
    ScriptedClock clock;
    sim::SimDesktop desktop{clock};
    FakeWeChat wechat;
    EventQueue queue;
    std::vector<std::string> log_lines;
    std::vector<std::string> error_lines;
    data::Settings settings;
    // Tables held open elsewhere, as Excel holds them.
    nivora::test::HeldTableSaver saver;

    fs::path data() const { return dir.path() / "data"; }
    fs::path input() const { return data() / u8"输入数据.xlsx"; }
    fs::path temp() const { return data() / u8"临时添加数据.xlsx"; }
    fs::path output() const { return data() / u8"输出结果.xlsx"; }
    fs::path failed() const { return data() / u8"未成功添加.xlsx"; }

    void SetUp() override
    {
        settings.interval_min = 5;
        settings.interval_max = 5;
        fs::create_directories(data());
    }

    void write_input(const std::vector<data::InputRecord>& rows) { data::write_input_rows(input(), rows); }
    void write_temp(const std::vector<data::InputRecord>& rows) { data::write_input_rows(temp(), rows); }

    // The registry opener defaults to the product's (local unless settings name a team).
    std::unique_ptr<Scheduler> make(bool retry = false, RegistryOpener open_registry = data::open_contact_registry)
    {
        SchedulerDeps deps{desktop,
                           [this](const PortOptions&) { return std::make_unique<PortOf>(wechat); },
                           clock,
                           std::make_shared<utils::Random>(7),
                           dir.path() / "config.json",
                           data() / "checkpoint.json",
                           saver,
                           std::move(open_registry)};
        return std::make_unique<Scheduler>(
            settings, queue, [this](const std::string& l) { log_lines.push_back(l); }, deps, retry,
            [this](const std::string& l) { error_lines.push_back(l); });
    }

    // Runs one batch on this thread and returns its events.
    std::vector<Event> run(Scheduler& s)
    {
        s.run_here();
        auto events = queue.drain();
        // Unexpected ends show in the output of a failing test at once.
        for (const auto& e : events) {
            if (const auto* error = std::get_if<EngineError>(&e)) {
                std::fprintf(stderr, "[engine error] %s\n", error->message.c_str());
            } else if (const auto* paused = std::get_if<Paused>(&e)) {
                std::fprintf(stderr, "[engine paused] %s\n", record_text(paused->reason).c_str());
            }
        }
        return events;
    }

    std::vector<std::array<std::string, 9>> ledger() const
    {
        std::vector<std::array<std::string, 9>> out;
        if (!fs::exists(output())) {
            return out;
        }
        const auto values = xlsx::read_values(output());
        for (std::size_t r = 2; r <= values.rows.size(); ++r) {
            std::array<std::string, 9> row;
            for (std::size_t c = 1; c <= 9; ++c) {
                row[c - 1] = data::cell_text(values.at(r, c));
            }
            out.push_back(row);
        }
        return out;
    }

    bool logged(const std::string& text) const
    {
        return std::find(log_lines.begin(), log_lines.end(), text) != log_lines.end();
    }
};

}  // namespace nivora::core::test
