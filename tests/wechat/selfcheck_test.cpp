#include "actions_world.h"
#include "utils/text.h"
#include "wechat/selfcheck.h"

#include <nlohmann/json.hpp>

#include <sstream>

using namespace nivora;
using namespace nivora::wechat;
using namespace nivora::wechat::testing;

namespace {

TEST(SelfCheckReport, LinesMarksAndSummary)
{
    SelfCheckReport r;
    r.items = {{"Windows 版本", false, "Linux 6.1", false},
               {"屏幕分辨率", true, "1920×1080", false},
               {"微信主窗口", true, "960×680", true}};
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.lines(), (std::vector<std::string>{"⚠️ Windows 版本：Linux 6.1", "✅ 屏幕分辨率：1920×1080",
                                                   "✅ 微信主窗口：960×680", "本机可正常使用"}));
    r.items.push_back({"「搜索」二字可识别", false, "窗口太窄或字体异常，请把微信窗口拉宽一点", true});
    r.items.push_back({"「+」按钮可识别", false, "", true});
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.blocking_failures().size(), 2u);
    EXPECT_EQ(r.summary(), "以下项目不支持：「搜索」二字可识别、「+」按钮可识别");
    EXPECT_EQ(r.lines().at(4), "❌ 「+」按钮可识别");
}

TEST(SelfCheckArgument, OnlyTheExactArgumentInAnyPosition)
{
    const struct {
        std::vector<std::string> args;  // after the program's name
        bool wanted;
    } cases[] = {
        {{"--selfcheck"}, true},  {{"--demo", "--selfcheck"}, true}, {{"--selfcheck", "--demo"}, true},
        {{"--SelfCheck"}, false}, {{"--selfcheck=1"}, false},        {{}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(wants_selfcheck(c.args), c.wanted) << utils::join(c.args, " ");
    }
}

class SelfCheck : public ActionsTest {
protected:
    std::vector<std::string> sunk;
    SelfCheckReport check()
    {
        return run_self_check(*desktop, ocr, clock, shipped_locator(),
                              [this](const std::string& l) { sunk.push_back(l); });
    }
};

TEST_F(SelfCheck, FitMachinePassesEveryItem)
{
    start_direct(base_scenario(1.25));
    const SelfCheckReport r = check();
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.lines(),
              (std::vector<std::string>{"✅ Windows 版本：Windows 10", "✅ 屏幕分辨率：1920×1080", "✅ Windows 缩放：125%",
                                        "✅ 微信主窗口：1200×850", "✅ 「搜索」二字可识别", "✅ 「+」按钮可识别",
                                        "✅ 「+」在屏幕可见范围内", "本机可正常使用"}));
    EXPECT_EQ(sunk, r.lines());
    EXPECT_FALSE(desktop->is_topmost(client->main_window()));
    EXPECT_EQ(desktop->foreground(), client->main_window());
}

TEST_F(SelfCheck, WeChatRunningAsAdministratorFailsWithWhatToDoAndNoClickIsTried)
{
    start_direct(base_scenario(1.0));
    client->set_integrity(platform::INTEGRITY_HIGH);
    const SelfCheckReport r = check();
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.lines().back(), "以下项目不支持：微信与 Nivora 权限一致");
    EXPECT_EQ(r.items.back().detail, std::string(ELEVATED_WECHAT));
}

TEST_F(SelfCheck, WeChatClosedGivesFourItemsAndNothingToTheSink)
{
    start_direct();
    desktop->destroy_window(client->main_window());
    const SelfCheckReport r = check();
    ASSERT_EQ(r.items.size(), 4u);
    EXPECT_EQ(r.lines().at(3), "❌ 微信主窗口：没找到（确认微信已登录并打开）");
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.summary(), "以下项目不支持：微信主窗口");
    EXPECT_TRUE(sunk.empty());
    EXPECT_FALSE(wechat_running(*desktop, clock));
}

TEST_F(SelfCheck, UnreadableSearchWordFailsAndThePlusItemsOnlyWarn)
{
    start_direct();
    // A search word the window does not show, as when it is too narrow to draw it.
    utils::Json config = read_locator_json(default_locator_path());
    config["anchors"]["add_search_entry"] = {"查找"};
    const auto loc = std::make_shared<const Locator>(config);
    const SelfCheckReport r = run_self_check(*desktop, ocr, clock, loc);
    EXPECT_EQ(r.summary(), "以下项目不支持：「搜索」二字可识别");
    EXPECT_EQ(r.lines().at(4), "❌ 「搜索」二字可识别：窗口太窄或字体异常，请把微信窗口拉宽一点");
}

TEST_F(SelfCheck, UnrecognisablePlusOnlyWarnsAndPointsToTheClickByHand)
{
    Scenario s = base_scenario();
    s.faults.push_back(fault(FaultKind::PLUS_UNRECOGNISABLE));
    start_direct(s);
    const SelfCheckReport r = check();
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.summary(), "本机可正常使用");
    EXPECT_EQ(r.lines().at(5),
              "⚠️ 「+」按钮可识别：形状识别失败，可让程序在运行时请你手动点一次");
    EXPECT_EQ(r.lines().at(6), "⚠️ 「+」在屏幕可见范围内：「+」未识别，无法判断");
}

TEST_F(SelfCheck, PlusOnAnyMonitorIsInReach)
{
    const struct {
        std::vector<Rect> monitors;
        Rect window;
        bool reachable;
    } cases[] = {
        {{{0, 0, 1920, 1080}, {1920, 0, 3840, 1080}}, {2000, 100, 2960, 780}, true},
        {{{0, 0, 1920, 1080}, {-1920, 0, 0, 1080}}, {-1800, 100, -840, 780}, true},
    };
    for (const auto& c : cases) {
        Scenario s = base_scenario();
        s.monitors = c.monitors;
        s.main_window = c.window;
        start_direct(s);
        const SelfCheckReport r = check();
        EXPECT_EQ(r.ok(), c.reachable) << c.window.left;
        EXPECT_EQ(r.lines().at(6),
                  c.reachable ? "✅ 「+」在屏幕可见范围内" : "❌ 「+」在屏幕可见范围内：请把微信窗口往屏幕中间挪一下")
            << c.window.left;
    }
}

TEST_F(SelfCheck, OldClientIsNamedWithTheUpdateItNeeds)
{
    Scenario s = base_scenario();
    OtherWindow old;
    old.image = "C:\\Program Files\\Tencent\\WeChat\\WeChat.exe";
    old.title = "微信";
    old.rect = {100, 100, 900, 700};
    s.other_windows.push_back(old);
    start_direct(s);
    desktop->destroy_window(client->main_window());
    const SelfCheckReport r = check();
    ASSERT_EQ(r.items.size(), 4u);
    EXPECT_EQ(r.lines().at(3),
              "❌ 微信主窗口：打开的是旧版微信（WeChat.exe），本工具需要微信 4.x，请先把微信更新到最新版");
}

TEST_F(SelfCheck, OtherSystemsOnlyWarn)
{
    Scenario s = base_scenario();
    SimConfig config = desktop_config(s);
    config.os = {"Linux", "6.1"};
    start_direct(s);
    desktop = std::make_unique<SimDesktop>(clock, config);
    client = WeChatClient::launch(*desktop, s);
    read_with(nullptr);
    const SelfCheckReport r = check();
    EXPECT_EQ(r.lines().front(), "⚠️ Windows 版本：Linux 6.1");
    EXPECT_TRUE(r.ok());
}

TEST_F(SelfCheck, StaleDialogsAreNamedApplicationFirst)
{
    start_direct();
    EXPECT_TRUE(stale_dialog_titles(*desktop, clock, shipped_locator()).empty());
    applying();
    EXPECT_EQ(stale_dialog_titles(*desktop, clock, shipped_locator()),
              (std::vector<std::string>{"申请添加朋友", "添加朋友"}));
    EXPECT_TRUE(wechat_running(*desktop, clock));
}

TEST_F(SelfCheck, CommandLineModeWritesTheReportAndExitsWithTheVerdict)
{
    start_direct();
    std::ostringstream out;
    auto* old = std::cout.rdbuf(out.rdbuf());
    const int ok_code = selfcheck_main(*desktop, ocr, clock, shipped_locator());
    desktop->destroy_window(client->main_window());
    const int closed_code = selfcheck_main(*desktop, ocr, clock, shipped_locator());
    std::cout.rdbuf(old);

    EXPECT_EQ(ok_code, 0);
    EXPECT_EQ(closed_code, 1);
    const auto file = root_.path() / "logs" / utils::to_path("自检结果.txt");
    const std::string text = test::read_text(file);
    EXPECT_EQ(text, "✅ Windows 版本：Windows 10\n✅ 屏幕分辨率：1920×1080\n✅ Windows 缩放：100%\n"
                    "❌ 微信主窗口：没找到（确认微信已登录并打开）\n以下项目不支持：微信主窗口\n");
    EXPECT_NE(out.str().find(text + "已写入：" + utils::path_text(file)), std::string::npos);
}

}  // namespace
