#include "actions_world.h"

using namespace nivora;
using namespace nivora::wechat;
using namespace nivora::wechat::testing;

namespace {

OcrItem line(const std::string& text, int cy)
{
    return make_item({PointF{20, cy - 8.0}, {120, cy - 8.0}, {120, cy + 8.0}, {20, cy + 8.0}}, text, 0.9);
}

std::vector<OcrItem> lines(const std::vector<std::string>& texts)
{
    std::vector<OcrItem> out;
    int y = 20;
    for (const auto& t : texts) {
        out.push_back(line(t, y));
        y += 30;
    }
    return out;
}

TEST(JudgeSearch, FirstMatchingRuleWins)
{
    const Locator& loc = *shipped_locator();
    const struct {
        std::vector<std::string> texts;
        std::optional<SearchKind> kind;  // none: no verdict yet
        const char* message;
    } cases[] = {
        {{"王五", "地区：广东 深圳", "添加到通讯录"}, SearchKind::FOUND, "已搜到，可以添加"},
        {{"朋友资料", "备注", "添加到通讯录"}, SearchKind::FOUND, "已搜到，可以添加"},
        {{"赵六", "发消息"}, SearchKind::ALREADY_FRIEND, "已是好友（界面显示「发消息」）"},
        {{"朋友资料", "标签", "客户A"}, SearchKind::ALREADY_FRIEND, "已是好友（资料卡有「朋友资料」和备注/标签）"},
        {{"朋友资料", "备注", "赵六-星河"}, SearchKind::ALREADY_FRIEND, "已是好友（资料卡有「朋友资料」和备注/标签）"},
        {{"朋友资料", "来源", "通过搜索手机号添加"}, std::nullopt, nullptr},
        {{"无法找到该用户"}, SearchKind::NOT_FOUND, "无法找到该用户"},
        {{"请检查你填写的账号是否正确。"}, SearchKind::NOT_FOUND, "无法找到该用户"},
        {{"正在搜索…"}, std::nullopt, nullptr},
    };
    for (const auto& c : cases) {
        const auto got = detail::judge_search(lines(c.texts), loc);
        if (!c.kind) {
            EXPECT_FALSE(got) << c.texts.front();
        } else {
            ASSERT_TRUE(got) << c.texts.front();
            EXPECT_EQ(got->kind, *c.kind);
            EXPECT_EQ(got->message, c.message);
        }
    }
}

class AddFriend : public ActionsTest {};

TEST_F(AddFriend, SearchVerdictsOfTheClient)
{
    const struct {
        const char* phone;
        int window_height;
        SearchVerdict verdict;
        const char* wording = "classic";
    } cases[] = {
        {STRANGER, 540, {SearchKind::FOUND, "已搜到，可以添加"}},
        {FRIEND, 540, {SearchKind::ALREADY_FRIEND, "已是好友（界面显示「发消息」）"}},
        {FRIEND, 420, {SearchKind::ALREADY_FRIEND, "已是好友（资料卡有「朋友资料」和备注/标签）"}},
        {NOBODY, 540, {SearchKind::NOT_FOUND, "无法找到该用户"}},
        {"13600009999", 540, {SearchKind::NOT_FOUND, "无法找到该用户"}},
        {NOBODY, 540, {SearchKind::NOT_FOUND, "无法找到该用户"}, "4x"},
        {STRANGER, 540, {SearchKind::FOUND, "已搜到，可以添加"}, "4x"},
    };
    for (const auto& c : cases) {
        Scenario s = base_scenario();
        s.add_window_height = c.window_height;
        s.wording = c.wording;
        start_direct(s);
        const Window add = actions->open_add_friend();
        EXPECT_EQ(actions->search_phone(add, c.phone), c.verdict)
            << c.phone << " " << c.window_height << " " << c.wording;
        EXPECT_EQ(client->searches(), 1);
        EXPECT_TRUE(client->applications().empty());
    }
}

TEST_F(AddFriend, VerdictBelongsToTheNumberJustSearched)
{
    Scenario s = base_scenario();
    s.delays.search = 2.0;
    start_direct(s);
    const Window add = actions->open_add_friend();
    ASSERT_EQ(actions->search_phone(add, FRIEND).kind, SearchKind::ALREADY_FRIEND);
    // Typing the next number hides the old card; only the confirmed search shows a result.
    EXPECT_EQ(actions->search_phone(add, NOBODY).kind, SearchKind::NOT_FOUND);
    EXPECT_EQ(actions->search_phone(add, STRANGER).kind, SearchKind::FOUND);
    EXPECT_EQ(client->box_text(BoxId::ADD_SEARCH), STRANGER);
}

TEST_F(AddFriend, PastedNumberIsReadBackBeforeItIsSearched)
{
    // A paste lost once, and one that lands a digit short: typed again, then searched.
    for (const FaultKind kind : {FaultKind::PASTE_LOST, FaultKind::READBACK_WRONG}) {
        Scenario s = base_scenario();
        s.faults.push_back(fault(kind, 1, "search"));
        start_direct(s);
        const Window add = actions->open_add_friend();
        EXPECT_EQ(actions->search_phone(add, STRANGER).kind, SearchKind::FOUND);
        EXPECT_EQ(client->searches(), 1);
    }
    // A number that never lands is never searched.
    Scenario s = base_scenario();
    s.faults.push_back(fault(FaultKind::READBACK_WRONG, 1, "search", true, 3));
    start_direct(s);
    const Window add = actions->open_add_friend();
    EXPECT_EQ(actions->search_phone(add, STRANGER), (SearchVerdict{SearchKind::UNKNOWN, "号码没填进搜索框"}));
    EXPECT_EQ(client->searches(), 0);
}

TEST_F(AddFriend, HumanisedSearchTypesTheNumberAndFindsTheStranger)
{
    start();
    const Window add = actions->open_add_friend();
    EXPECT_EQ(actions->search_phone(add, STRANGER).kind, SearchKind::FOUND);
    EXPECT_EQ(client->box_text(BoxId::ADD_SEARCH), STRANGER);
}

TEST_F(AddFriend, NoVerdictWithinEightSecondsKeepsAScreenshot)
{
    Scenario s = base_scenario();
    s.delays.search = 60;
    start_direct(s);
    const Window add = actions->open_add_friend();
    const double before = clock.monotonic();
    EXPECT_EQ(actions->search_phone(add, STRANGER), (SearchVerdict{SearchKind::UNKNOWN, "搜索结果无法判断"}));
    EXPECT_GE(clock.monotonic() - before, 8.0);
    EXPECT_EQ(shots_named("无法判断_").size(), 1u);
    EXPECT_TRUE(logged("搜索结果看不清，已存截图 logs\\无法判断_"));
}

TEST_F(AddFriend, RiskPromptDuringSearchIsRaisedAsNotSent)
{
    Scenario s = base_scenario();
    s.faults.push_back(fault(FaultKind::RISK_ON_SEARCH));
    start_direct(s);
    const Window add = actions->open_add_friend();
    try {
        actions->search_phone(add, STRANGER);
        FAIL() << "no RiskControl";
    } catch (const RiskControl& e) {
        EXPECT_FALSE(e.sent());
        EXPECT_STREQ(e.what(), "操作过于频繁，请稍后再试");
    }
}

TEST_F(AddFriend, MenuAlreadyOpenIsUsedWithoutClickingPlus)
{
    start_direct();
    desktop->left_click(*client->point_of(client->main_window(), HitKind::PLUS));
    settle(0.5);
    ASSERT_NE(client->window_of(WinKind::MENU), 0);
    desktop->clear_events();
    const Window add = actions->open_add_friend();
    EXPECT_EQ(desktop->window_title(add.hwnd), "添加朋友");
    EXPECT_EQ(inputs_of(EventKind::CLICK), 1);  // the menu item only
}

TEST_F(AddFriend, UnrecognisablePlusAsksForHelpOrUsesTheHint)
{
    Scenario s = base_scenario();
    s.faults.push_back(fault(FaultKind::PLUS_UNRECOGNISABLE));
    start_direct(s);
    const Window main = main_window();
    try {
        actions->open_add_friend();
        FAIL() << "no NeedPlusHelp";
    } catch (const NeedPlusHelp& e) {
        EXPECT_EQ(e.rect(), main.rect);
        EXPECT_STREQ(e.what(), "主窗口「+」未识别");
    }
    EXPECT_EQ(inputs_of(EventKind::CLICK), 0);

    // A hint that misses the button: one click, then help is asked for.
    EXPECT_THROW(actions->open_add_friend(Point{600, 300}), NeedPlusHelp);
    EXPECT_EQ(inputs_of(EventKind::CLICK), 1);
    EXPECT_FALSE(logged("用上次记住的位置"));

    const Point plus = *client->point_of(main.hwnd, HitKind::PLUS);
    const Window add = actions->open_add_friend(Point{plus.x - main.rect.left, plus.y - main.rect.top});
    EXPECT_EQ(desktop->window_title(add.hwnd), "添加朋友");
    EXPECT_TRUE(logged("用上次记住的位置点开了「+」菜单"));
}

TEST_F(AddFriend, ResumeAfterTheUsersClickOrReportAMiss)
{
    Scenario s = base_scenario();
    s.faults.push_back(fault(FaultKind::PLUS_UNRECOGNISABLE));
    start_direct(s);
    const Window main = main_window();

    desktop->user_press({main.rect.left + 600, main.rect.top + 300});  // missed
    desktop->user_release();
    settle(0.5);
    EXPECT_FALSE(actions->resume_after_manual_click());

    desktop->user_press(*client->point_of(main.hwnd, HitKind::PLUS));
    desktop->user_release();
    settle(0.5);
    const auto add = actions->resume_after_manual_click();
    ASSERT_TRUE(add);
    EXPECT_EQ(actions->search_phone(*add, STRANGER).kind, SearchKind::FOUND);
}

TEST_F(AddFriend, MenuWithoutTheItemOrAWindowThatNeverOpensIsALookupError)
{
    Scenario s = base_scenario();
    s.plus_menu = {"发起群聊", "新建笔记"};
    start_direct(s);
    try {
        actions->open_add_friend();
        FAIL();
    } catch (const LookupError& e) {
        EXPECT_STREQ(e.what(), "「+」菜单里没有「添加朋友」");
    }

    s = base_scenario();
    s.delays.add_window = 30;
    start_direct(s);
    const double before = clock.monotonic();
    try {
        actions->open_add_friend();
        FAIL();
    } catch (const LookupError& e) {
        EXPECT_STREQ(e.what(), "「添加朋友」窗口没有出现");
    }
    EXPECT_LT(clock.monotonic() - before, 15.0);
}

}  // namespace
