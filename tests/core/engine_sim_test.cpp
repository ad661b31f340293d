// Whole batches against the simulated WeChat client through the product's
// port (locator + actions), with the simulator's own text boxes as OCR. The
// client's journal is the ground truth: exactly one application per contact.
#include "core/actions_port.h"
#include "core/scheduler.h"
#include "sim/sim_desktop.h"
#include "sim/sim_ocr.h"
#include "sim/wechat/client.h"
#include "utils/paths.h"
#include "wechat/ocr.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <functional>

namespace nivora::core {
namespace {

namespace fs = std::filesystem;
using namespace sim;
using namespace sim::wechat;

Scenario scenario()
{
    Scenario s;
    s.name = "engine";
    s.tags = {"客户", "同事", "供应商"};
    s.chats = {"王芳", "文件传输助手"};
    s.open_chat = "王芳";
    s.directory.push_back({"13800001111", PersonKind::STRANGER, "王五", "广东 深圳", "", "", {}});
    s.directory.push_back({"13800001112", PersonKind::STRANGER, "孙七", "浙江 杭州", "", "", {}});
    s.directory.push_back({"13900002222", PersonKind::FRIEND, "赵六", "北京", "wxid_b", "赵六-星河", {"客户"}});
    return s;
}

class EngineSimTest : public ::testing::Test {
protected:
    nivora::test::TempDir dir;
    nivora::test::ScopedEnv home{"NIVORA_HOME", utils::path_text(dir.path())};
    utils::FakeClock clock{utils::from_local(2026, 12, 15, 10, 0, 0)};
    std::unique_ptr<SimDesktop> desktop;
    std::shared_ptr<WeChatClient> client;
    std::unique_ptr<SimOcr> ocr;
    EventQueue queue;
    std::vector<std::string> lines;

    void launch(Scenario s)
    {
        desktop = std::make_unique<SimDesktop>(clock, desktop_config(s));
        client = WeChatClient::launch(*desktop, std::move(s));
        ocr = std::make_unique<SimOcr>(*desktop, *client);
    }

    // `on_line` sees every log line as it is written, with the scheduler (to close the program mid-batch).
    std::vector<Event> run_batch(const data::Settings& settings,
                                 const std::function<void(Scheduler&, const std::string&)>& on_line = {})
    {
        SchedulerDeps deps{*desktop,
                           make_actions_port_factory(*desktop, *ocr, clock, std::make_shared<utils::Random>(11)), clock,
                           std::make_shared<utils::Random>(12)};
        Scheduler* running = nullptr;
        Scheduler s(
            settings, queue,
            [&](const std::string& l) {
                lines.push_back(l);
                if (on_line && running != nullptr) {
                    on_line(*running, l);
                }
            },
            deps);
        running = &s;
        s.run_here();
        return queue.drain();
    }

    data::Settings fast_settings()
    {
        data::Settings s;
        s.humanize = false;
        s.interval_min = 5;
        s.interval_max = 5;
        s.greeting_text = "我是小王";
        return s;
    }
};

TEST_F(EngineSimTest, ABatchSendsExactlyOneApplicationPerStrangerWithTheRightFields)
{
    launch(scenario());
    data::write_input_rows(dir.path() / "data" / u8"输入数据.xlsx",
                           {{.company = "星河科技有限公司", .name = "王五", .phone = "13800001111"},
                            {.name = "赵六", .phone = "13900002222"},
                            {.name = "无名", .phone = "13700003333"},
                            {.name = "孙七", .phone = "138 0000 1112"}});
    const auto events = run_batch(fast_settings());

    const auto apps = client->applications();
    ASSERT_EQ(apps.size(), 2u);
    EXPECT_EQ(apps[0].phone, "13800001111");
    EXPECT_EQ(apps[0].greeting, "我是小王");
    EXPECT_EQ(apps[0].remark, "客户王五13800001111星河科技20261215");
    EXPECT_EQ(apps[0].tags, std::vector<std::string>{"客户"});
    EXPECT_EQ(apps[1].phone, "13800001112");

    const auto values = xlsx::read_values(dir.path() / "data" / u8"输出结果.xlsx");
    ASSERT_EQ(values.rows.size(), 5u);
    EXPECT_EQ(data::cell_text(values.at(2, 6)), "已发送申请");
    EXPECT_EQ(data::cell_text(values.at(3, 6)), "已是好友");
    EXPECT_EQ(data::cell_text(values.at(4, 6)), "失败-搜索不到");
    EXPECT_EQ(data::cell_text(values.at(5, 6)), "已发送申请");
    const Finished* finished = detail::find_event<Finished>(events);
    ASSERT_NE(finished, nullptr);
    EXPECT_EQ(finished->end, BatchEnd::ALL_DONE);
    // The progress bars move forward only and end full.
    long long done = -1;
    const BatchProgress* last = nullptr;
    for (const auto& e : events) {
        if (const auto* p = std::get_if<BatchProgress>(&e)) {
            EXPECT_GE(p->done, done);
            done = p->done;
            last = p;
        }
    }
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->done, 4);
    EXPECT_EQ(last->total, 4);
    EXPECT_EQ(last->sent_today, 2);
    // Progress messages reached the File Transfer chat.
    int notes = 0;
    for (const auto& m : client->messages()) {
        notes += m.chat == "文件传输助手" ? 1 : 0;
    }
    EXPECT_EQ(notes, 2);
}

TEST_F(EngineSimTest, TheProgressMessageShowsBoundedFieldsOnOneLine)
{
    launch(scenario());
    const std::string huge_company(10000, 'X');
    data::write_input_rows(dir.path() / "data" / u8"输入数据.xlsx",
                           {{.company = huge_company, .name = "王五\n（总部）", .phone = "13800001111"}});
    run_batch(fast_settings());

    std::vector<std::string> notes;
    for (const auto& m : client->messages()) {
        if (m.chat == "文件传输助手") {
            notes.push_back(m.text);
        }
    }
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0], "今日第 1 条 | 王五（总部） | " + std::string(29, 'X') + "… | 13800001111");
}

TEST_F(EngineSimTest, WeChatsWindowsVanishingEndsPausedSayingTheWindowIsGone)
{
    Scenario s = scenario();
    s.faults.push_back({.kind = FaultKind::MAIN_VANISH});
    launch(std::move(s));
    data::write_input_rows(dir.path() / "data" / u8"输入数据.xlsx", {{.name = "王五", .phone = "13800001111"}});
    const auto events = run_batch(fast_settings());

    EXPECT_TRUE(client->applications().empty());
    const Paused* paused = detail::find_event<Paused>(events);
    ASSERT_NE(paused, nullptr);
    EXPECT_EQ(
        paused->reason,
        (PauseReason{PauseCause::WECHAT_STEP,
                     "微信窗口不见了（可能被关闭、缩到托盘或已退出登录），请打开并登录微信、显示主窗口后点「继续」"}));
}

TEST_F(EngineSimTest, ARiskPromptAfterConfirmEndsPausedAndTheNumberIsNeverAppliedToAgain)
{
    Scenario s = scenario();
    Fault f;
    f.kind = FaultKind::RISK_AFTER_CONFIRM;
    f.at = 1;
    s.faults.push_back(f);
    launch(s);
    const auto input = dir.path() / "data" / u8"输入数据.xlsx";
    data::write_input_rows(input, {{.name = "王五", .phone = "13800001111"}, {.name = "孙七", .phone = "13800001112"}});
    auto events = run_batch(fast_settings());
    ASSERT_EQ(client->applications().size(), 1u);
    const Finished* finished = detail::find_event<Finished>(events);
    ASSERT_NE(finished, nullptr);
    EXPECT_EQ(finished->end, BatchEnd::PAUSED);

    // The user dismisses the prompt and starts again: the second contact is
    // sent, the first never again.
    for (const auto w : desktop->top_windows()) {
        if (desktop->process_image(w).find("Weixin") != std::string::npos && !desktop->has_caption(w) &&
            w != client->main_window()) {
            desktop->post_close(w);
        }
    }
    run_batch(fast_settings());
    const auto apps = client->applications();
    ASSERT_EQ(apps.size(), 2u);
    EXPECT_EQ(apps[1].phone, "13800001112");
}

TEST_F(EngineSimTest, AnApplicationWindowLeftOpenByConfirmNeverCarriesTheNextContactsFields)
{
    Scenario s = scenario();
    Fault f;
    f.kind = FaultKind::APPLY_STAYS_OPEN;
    f.at = 1;
    s.faults.push_back(f);
    launch(s);
    data::write_input_rows(dir.path() / "data" / u8"输入数据.xlsx",
                           {{.name = "王五", .phone = "13800001111"}, {.name = "孙七", .phone = "13800001112"}});
    run_batch(fast_settings());

    // The journal is the truth: the first contact got nothing, the second
    // its own remark; the ledger says the same.
    const auto apps = client->applications();
    ASSERT_EQ(apps.size(), 1u);
    EXPECT_EQ(apps[0].phone, "13800001112");
    EXPECT_EQ(apps[0].remark, "客户孙七13800001112-20261215");
    const auto values = xlsx::read_values(dir.path() / "data" / u8"输出结果.xlsx");
    ASSERT_EQ(values.rows.size(), 3u);
    EXPECT_EQ(data::cell_text(values.at(2, 6)), "失败-其他");
    EXPECT_EQ(data::cell_text(values.at(3, 6)), "已发送申请");
    EXPECT_EQ(data::cell_text(values.at(3, 8)), "13800001112");
}

TEST_F(EngineSimTest, AContactAddedTooOftenIsRecordedWithItsOwnReasonAndTheBatchGoesOn)
{
    Scenario s = scenario();
    s.risk_text = "对方被添加为朋友过于频繁，请稍后再试。";
    Fault f;
    f.kind = FaultKind::RISK_AFTER_CONFIRM;
    f.at = 1;
    f.sent = false;
    s.faults.push_back(f);
    launch(s);
    data::write_input_rows(dir.path() / "data" / u8"输入数据.xlsx",
                           {{.name = "王五", .phone = "13800001111"}, {.name = "孙七", .phone = "13800001112"}});
    const auto events = run_batch(fast_settings());

    const auto apps = client->applications();
    ASSERT_EQ(apps.size(), 1u);
    EXPECT_EQ(apps[0].phone, "13800001112");
    const auto values = xlsx::read_values(dir.path() / "data" / u8"输出结果.xlsx");
    ASSERT_EQ(values.rows.size(), 3u);
    EXPECT_EQ(data::cell_text(values.at(2, 6)), "失败-其他");
    EXPECT_EQ(data::cell_text(values.at(2, 7)),
              "微信提示「对方被添加为朋友过于频繁，请稍后再试。」，这位暂时加不了，未发送");
    EXPECT_EQ(data::cell_text(values.at(3, 6)), "已发送申请");
    const Finished* finished = detail::find_event<Finished>(events);
    ASSERT_NE(finished, nullptr);
    EXPECT_EQ(finished->end, BatchEnd::ALL_DONE);
}

TEST_F(EngineSimTest, ABatchClosedAndStartedAgainRecordsEveryRowAsOneThatRanThrough)
{
    const fs::path data_dir = dir.path() / "data";
    const std::vector<data::InputRecord> table = {
        {.name = "无名", .phone = "13700003333"},
        {.name = "王五", .phone = "13800001111"},
        {.name = "无名二", .phone = "13700003333"},
        {.name = "赵六", .phone = "13900002222"},
        {.name = "孙七", .phone = "13700003333", .other_phones = "13800001112"},
        {.name = "王五", .phone = "13800001111"},
    };
    // Every row's columns but the processing time, and the numbers applied to.
    const auto outcomes = [&] {
        std::vector<std::vector<std::string>> rows;
        const auto values = xlsx::read_values(data_dir / u8"输出结果.xlsx");
        for (std::size_t r = 2; r <= values.rows.size(); ++r) {
            std::vector<std::string> row;
            for (std::size_t c = 1; c <= 8; ++c) {
                row.push_back(data::cell_text(values.at(r, c)));
            }
            rows.push_back(row);
        }
        return rows;
    };
    const auto applied = [&] {
        std::vector<std::string> phones;
        for (const auto& a : client->applications()) {
            phones.push_back(a.phone);
        }
        return phones;
    };

    launch(scenario());
    data::write_input_rows(data_dir / u8"输入数据.xlsx", table);
    run_batch(fast_settings());
    const auto straight = outcomes();
    const auto straight_applied = applied();
    ASSERT_EQ(straight.size(), table.size());
    EXPECT_EQ(straight[2][5], "跳过-重复");
    EXPECT_EQ(straight[2][6], "号码重复：本轮前面已搜索过这个号码（搜不到），不再重复搜索");
    EXPECT_EQ(straight[4][5], "已发送申请");
    EXPECT_EQ(straight[4][7], "13800001112");

    // The same batch again, the window closed during the wait after the first
    // application: the program stops, and is started again.
    for (const auto* name : {u8"输出结果.xlsx", u8"未成功添加.xlsx", u8"checkpoint.json"}) {
        fs::remove(data_dir / name);
    }
    launch(scenario());
    data::write_input_rows(data_dir / u8"输入数据.xlsx", table);
    run_batch(fast_settings(), [](Scheduler& s, const std::string& line) {
        if (line.starts_with("等待间隔")) {
            s.stop();
        }
    });
    ASSERT_EQ(outcomes().size(), 2u);
    run_batch(fast_settings());
    EXPECT_EQ(outcomes(), straight);
    // WeChat ran on: its journal holds both runs' applications.
    EXPECT_EQ(applied(), straight_applied);
}

// Desktops wider than the OCR engine's detector sees well: WeChat's windows
// (and a prompt that dims a whole monitor) are read tile by tile.
struct WideDesktop {
    const char* name;
    std::vector<platform::Rect> monitors;
    int main_monitor;
    bool main_maximized;
    const char* risk_prompt;
};

void PrintTo(const WideDesktop& d, std::ostream* os) { *os << d.name; }

// ---- the desk: a locked screen, the person at the PC

// Three strangers, so that the batch is under way when the desk is taken.
Scenario desk_scenario()
{
    Scenario s = scenario();
    s.directory.push_back({"13800001113", PersonKind::STRANGER, "周八", "江苏 南京", "", "", {}});
    return s;
}

const std::vector<data::InputRecord> DESK_TABLE = {
    {.name = "王五", .phone = "13800001111"},
    {.name = "孙七", .phone = "13800001112"},
    {.name = "周八", .phone = "13800001113"},
};

// Seconds after 10:00:00 of a journal time "2026-12-15 10:MM:SS".
double seconds_after_ten(const std::string& time)
{
    return std::stod(time.substr(14, 2)) * 60 + std::stod(time.substr(17, 2));
}

class EngineDeskTest : public EngineSimTest {
protected:
    void expect_every_stranger_applied_to_once()
    {
        std::vector<std::string> phones;
        for (const auto& a : client->applications()) {
            phones.push_back(a.phone);
        }
        EXPECT_EQ(phones, (std::vector<std::string>{"13800001111", "13800001112", "13800001113"}));
        const auto values = xlsx::read_values(dir.path() / "data" / u8"输出结果.xlsx");
        ASSERT_EQ(values.rows.size(), 4u);
        for (std::size_t r = 2; r <= 4; ++r) {
            EXPECT_EQ(data::cell_text(values.at(r, 6)), "已发送申请") << r;
        }
    }

    static std::vector<PauseReason> pauses(const std::vector<Event>& events)
    {
        std::vector<PauseReason> out;
        for (const auto& e : events) {
            if (const auto* p = std::get_if<Paused>(&e)) {
                out.push_back(p->reason);
            }
        }
        return out;
    }

    static int resumes(const std::vector<Event>& events)
    {
        int n = 0;
        for (const auto& e : events) {
            n += std::holds_alternative<Resumed>(e) ? 1 : 0;
        }
        return n;
    }

    data::Settings desk_settings()
    {
        data::Settings s = fast_settings();
        s.humanize = true;
        return s;
    }
};

struct LockCase {
    const char* name;
    bool told;  // the system says the screen is locked, or only a black capture shows it
};

class EngineScreenLockTest : public EngineDeskTest, public ::testing::WithParamInterface<LockCase> {};

TEST_P(EngineScreenLockTest, ALockedScreenPausesUntilItIsBackAndEveryContactIsAppliedToOnce)
{
    launch(desk_scenario());
    data::write_input_rows(dir.path() / "data" / u8"输入数据.xlsx", DESK_TABLE);
    const double start = clock.monotonic();
    constexpr double LOCK_AT = 3;
    constexpr double UNLOCK_AT = 63;
    const bool told = GetParam().told;
    desktop->schedule(start + LOCK_AT, [told](SimDesktop& d) { d.lock_screen(true, told); });
    desktop->schedule(start + UNLOCK_AT, [](SimDesktop& d) { d.lock_screen(false); });
    bool awake_while_running = false;
    const auto events = run_batch(desk_settings(), [&](Scheduler&, const std::string&) {
        awake_while_running = awake_while_running || desktop->kept_awake();
    });

    expect_every_stranger_applied_to_once();
    for (const auto& a : client->applications()) {
        const double at = seconds_after_ten(a.time);
        EXPECT_FALSE(at >= LOCK_AT && at < UNLOCK_AT) << a.phone << " sent while locked at " << a.time;
    }
    const auto reasons = pauses(events);
    ASSERT_FALSE(reasons.empty());
    EXPECT_EQ(reasons.front(), (PauseReason{PauseCause::SCREEN_OFF, "屏幕锁定或关闭了，解锁后自动继续"}));
    EXPECT_EQ(resumes(events), static_cast<int>(reasons.size()));
    const Finished* finished = detail::find_event<Finished>(events);
    ASSERT_NE(finished, nullptr);
    EXPECT_EQ(finished->end, BatchEnd::ALL_DONE);
    // The PC was kept awake while the batch ran and let go at its end.
    EXPECT_TRUE(awake_while_running);
    EXPECT_FALSE(desktop->kept_awake());
}

INSTANTIATE_TEST_SUITE_P(Locks, EngineScreenLockTest,
                         ::testing::Values(LockCase{"Told", true}, LockCase{"SeenInTheCapture", false}),
                         [](const auto& info) { return std::string(info.param.name); });

struct PersonCase {
    const char* name;
    bool input_visible;  // the system tells the person's input from ours
};

class EnginePersonTest : public EngineDeskTest, public ::testing::WithParamInterface<PersonCase> {};

TEST_P(EnginePersonTest, ThePersonMovingTheMouseTwiceIsWaitedOutAndEveryContactIsAppliedToOnce)
{
    launch(desk_scenario());
    data::write_input_rows(dir.path() / "data" / u8"输入数据.xlsx", DESK_TABLE);
    desktop->set_user_input_visible(GetParam().input_visible);
    const double start = clock.monotonic();
    const std::vector<double> moves = {2.5, 20};
    for (double at : moves) {
        desktop->schedule(start + at, [](SimDesktop& d) { d.user_move({1500, 900}); });
    }
    const auto events = run_batch(desk_settings());

    expect_every_stranger_applied_to_once();
    for (const auto& a : client->applications()) {
        const double at = seconds_after_ten(a.time);
        for (double move : moves) {
            EXPECT_FALSE(at >= move && at < move + 10)
                << a.phone << " sent at " << a.time << " after a move at " << move;
        }
    }
    const auto reasons = pauses(events);
    ASSERT_FALSE(reasons.empty());
    EXPECT_EQ(reasons.front(), (PauseReason{PauseCause::USER_ACTIVE, "你在用电脑，停手 10 秒后继续"}));
    EXPECT_EQ(resumes(events), static_cast<int>(reasons.size()));
}

INSTANTIATE_TEST_SUITE_P(People, EnginePersonTest,
                         ::testing::Values(PersonCase{"InputTold", true}, PersonCase{"OnlyTheCursorShows", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EngineDeskTest, AHeldModifierKeepsEveryKeyCombinationBackUntilItIsReleased)
{
    launch(desk_scenario());
    data::write_input_rows(dir.path() / "data" / u8"输入数据.xlsx", DESK_TABLE);
    const double start = clock.monotonic();
    constexpr double DOWN_AT = 1;
    constexpr double UP_AT = 40;
    // Only the key is held: the system tells nothing else about the person.
    desktop->set_user_input_visible(false);
    desktop->schedule(start + DOWN_AT, [](SimDesktop& d) { d.set_key_state(platform::VK_CONTROL_CODE, true); });
    desktop->schedule(start + UP_AT, [](SimDesktop& d) { d.set_key_state(platform::VK_CONTROL_CODE, false); });
    run_batch(desk_settings());

    expect_every_stranger_applied_to_once();
    for (const InputEvent& e : desktop->events()) {
        if (e.kind == EventKind::KEY || e.kind == EventKind::CHAR) {
            EXPECT_FALSE(e.time >= start + DOWN_AT && e.time < start + UP_AT) << "a key sent at " << e.time - start;
        }
    }
}

class EngineWideDesktopTest : public EngineSimTest, public ::testing::WithParamInterface<WideDesktop> {
protected:
    Scenario wide_scenario() const
    {
        Scenario s = scenario();
        s.monitors = GetParam().monitors;
        s.main_monitor = GetParam().main_monitor;
        s.main_maximized = GetParam().main_maximized;
        s.risk_prompt = GetParam().risk_prompt;
        return s;
    }
    void write_two_strangers()
    {
        data::write_input_rows(dir.path() / "data" / u8"输入数据.xlsx",
                               {{.name = "王五", .phone = "13800001111"}, {.name = "孙七", .phone = "13800001112"}});
    }
};

TEST_P(EngineWideDesktopTest, ARiskPromptAfterTheSendIsReadAndTheRowIsNotRecordedAsSent)
{
    Scenario s = wide_scenario();
    Fault f;
    f.kind = FaultKind::RISK_AFTER_CONFIRM;
    s.faults.push_back(f);
    launch(s);
    write_two_strangers();
    const auto events = run_batch(fast_settings());

    const auto apps = client->applications();
    ASSERT_EQ(apps.size(), 1u);
    EXPECT_EQ(apps[0].phone, "13800001111");
    const auto values = xlsx::read_values(dir.path() / "data" / u8"输出结果.xlsx");
    ASSERT_EQ(values.rows.size(), 2u);
    EXPECT_EQ(data::cell_text(values.at(2, 6)), "失败-其他");
    EXPECT_EQ(data::cell_text(values.at(2, 7)), "微信提示操作频繁，可能已发送，请人工确认");
    const Finished* finished = detail::find_event<Finished>(events);
    ASSERT_NE(finished, nullptr);
    EXPECT_EQ(finished->end, BatchEnd::PAUSED);
}

TEST_P(EngineWideDesktopTest, WithoutAPromptEveryStrangerIsSentAndNothingPauses)
{
    launch(wide_scenario());
    write_two_strangers();
    const auto events = run_batch(fast_settings());

    const auto apps = client->applications();
    ASSERT_EQ(apps.size(), 2u);
    EXPECT_EQ(apps[1].phone, "13800001112");
    const Finished* finished = detail::find_event<Finished>(events);
    ASSERT_NE(finished, nullptr);
    EXPECT_EQ(finished->end, BatchEnd::ALL_DONE);
}

INSTANTIATE_TEST_SUITE_P(
    Desktops, EngineWideDesktopTest,
    ::testing::Values(
        WideDesktop{"UltraWide3840", {{0, 0, 3840, 1080}}, 0, false, "overlay"},
        WideDesktop{"UltraWide5120", {{0, 0, 5120, 1440}}, 0, false, "overlay"},
        WideDesktop{"UltraWide3840Maximised", {{0, 0, 3840, 1080}}, 0, true, "overlay"},
        WideDesktop{"WideMonitorLeftOfPrimary", {{0, 0, 1920, 1080}, {-3840, 0, 0, 1080}}, 1, false, "overlay"},
        WideDesktop{"SecondMonitorAbovePrimary", {{0, 0, 1920, 1080}, {0, -1440, 2560, 0}}, 1, false, "window"},
        WideDesktop{"OrdinaryDesktop", {{0, 0, 1920, 1080}}, 0, true, "overlay"}),
    [](const ::testing::TestParamInfo<WideDesktop>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace nivora::core
