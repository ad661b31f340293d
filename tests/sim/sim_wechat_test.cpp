#include "sim/wechat/client.h"
#include "support/temp_dir.h"
#include "utils/clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

using namespace nivora;
using namespace nivora::platform;
using namespace nivora::sim;
using namespace nivora::sim::wechat;

namespace {

constexpr const char* STRANGER = "13800001111";
constexpr const char* FRIEND = "13900002222";
constexpr const char* NOBODY = "13700003333";

Scenario base_scenario()
{
    Scenario s;
    s.tags = {"客户A", "客户B", "同事", "供应商", "展会", "老客户", "渠道"};
    s.chats = {"文件传输助手", "王芳"};
    s.favorites = {"报价单模板"};
    s.directory.push_back({STRANGER, PersonKind::STRANGER, "王五", "广东 深圳", "wxid_a", "", {}});
    s.directory.push_back({FRIEND, PersonKind::FRIEND, "赵六", "北京", "wxid_b", "赵六-星河", {"客户A"}});
    s.directory.push_back({NOBODY, PersonKind::NOT_FOUND, "", "", "", "", {}});
    return s;
}

Fault make_fault(FaultKind kind, int at = 1, std::string field = {}, bool sent = true)
{
    Fault f;
    f.kind = kind;
    f.at = at;
    f.field = std::move(field);
    f.sent = sent;
    return f;
}

class SimWeChat : public ::testing::Test {
protected:
    void start(Scenario s = base_scenario(), Journal journal = {})
    {
        desktop = std::make_unique<SimDesktop>(clock, desktop_config(s));
        client = WeChatClient::launch(*desktop, std::move(s), std::move(journal));
    }
    void settle(double seconds = 1.0)
    {
        clock.advance(std::chrono::milliseconds(static_cast<long>(seconds * 1000)));
        desktop->top_windows();  // lets due reactions happen
    }
    void click(std::optional<Point> p)
    {
        ASSERT_TRUE(p.has_value());
        desktop->left_click(*p);
        settle();
    }
    void paste(const std::string& text)
    {
        desktop->set_clipboard_text(text);
        desktop->send_key(Key::SELECT_ALL);
        desktop->send_key(Key::PASTE);
        settle(0.2);
    }
    void type(const std::string& ascii)
    {
        for (char c : ascii) {
            desktop->type_char(static_cast<char32_t>(c));
        }
    }
    bool shows(WindowId w, const std::string& text)
    {
        for (const auto& t : client->drawn_texts(w)) {
            if (t.text == text) {
                return true;
            }
        }
        return false;
    }
    WindowId win(WinKind k) { return client->window_of(k); }

    WindowId open_add()
    {
        click(client->point_of(client->main_window(), HitKind::PLUS));
        click(client->text_point(win(WinKind::MENU), "添加朋友"));
        return win(WinKind::ADD);
    }
    void search(const std::string& number)
    {
        const WindowId add = win(WinKind::ADD);
        click(client->point_of(add, HitKind::BOX, static_cast<int>(BoxId::ADD_SEARCH)));
        paste(number);
        click(client->point_of(add, HitKind::SEARCH_BUTTON));
    }
    WindowId open_apply()
    {
        open_add();
        search(STRANGER);
        click(client->point_of(win(WinKind::ADD), HitKind::ADD_TO_CONTACTS));
        return win(WinKind::APPLY);
    }
    void click_box(BoxId b) { click(client->point_of(win(WinKind::APPLY), HitKind::BOX, static_cast<int>(b))); }
    // The strip above the buttons, where no drop-down reaches.
    void click_blank()
    {
        const WindowId apply = win(WinKind::APPLY);
        const Rect r = *desktop->window_rect(apply);
        const Point cancel = *client->point_of(apply, HitKind::CANCEL);
        click(Point{(r.left + r.right) / 2, cancel.y - static_cast<int>(48 * client->scale())});
    }
    void click_row(const std::string& text) { click(client->text_point(win(WinKind::DROPDOWN), text)); }

    utils::FakeClock clock{utils::from_local(2026, 3, 2, 9, 30, 0)};
    std::unique_ptr<SimDesktop> desktop;
    std::shared_ptr<WeChatClient> client;
};

TEST_F(SimWeChat, WindowsBelongToWeixinAndTheMainWindowCanBeMinimisedAndClosed)
{
    Scenario s = base_scenario();
    OtherWindow browser;
    browser.title = "微信";
    browser.rect = {0, 0, 900, 700};
    s.other_windows.push_back(browser);
    start(s);
    const WindowId main = client->main_window();
    EXPECT_EQ(desktop->window_title(main), "微信");
    EXPECT_EQ(desktop->process_image(main), IMAGE_PATH);
    EXPECT_TRUE(desktop->has_caption(main));
    EXPECT_EQ(desktop->foreground(), main);
    int titled = 0;
    for (WindowId w : desktop->top_windows()) {
        titled += desktop->window_title(w) == "微信";
    }
    EXPECT_EQ(titled, 2);

    click(client->point_of(main, HitKind::MINIMIZE));
    EXPECT_TRUE(desktop->is_minimized(main));
    desktop->restore(main);
    desktop->post_close(main);
    EXPECT_TRUE(desktop->is_window(main));
    EXPECT_FALSE(desktop->is_visible(main));
}

TEST_F(SimWeChat, SearchResultsAppearOnlyAfterTheSearchIsConfirmed)
{
    struct Case {
        const char* number;
        std::vector<std::string> texts;
    };
    const Case cases[] = {
        {STRANGER, {"王五", "添加到通讯录"}},
        {FRIEND, {"发消息", "朋友资料", "备注", "标签", "赵六-星河"}},
        {NOBODY, {"无法找到该用户", "请检查你填写的账号是否正确。"}},
        {"19911112222", {"无法找到该用户"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        start();
        const WindowId add = open_add();
        ASSERT_NE(add, 0);
        EXPECT_EQ(desktop->window_title(add), "添加朋友");
        EXPECT_EQ(desktop->foreground(), add);
        EXPECT_EQ(client->focus(add), BoxId::ADD_SEARCH);
        type(c.number);
        settle(5);
        EXPECT_TRUE(shows(add, "搜索"));
        EXPECT_FALSE(shows(add, c.texts.front()));
        desktop->send_key(Key::ENTER);
        EXPECT_TRUE(shows(add, "正在搜索…"));
        settle();
        for (const auto& t : c.texts) {
            EXPECT_TRUE(shows(add, t)) << t;
        }
        // Editing the number hides the old result until the next search.
        desktop->send_key(Key::BACKSPACE);
        EXPECT_FALSE(shows(add, c.texts.front()));
    }
}

TEST_F(SimWeChat, KeysGoToTheFocusedBoxOfTheForegroundWindow)
{
    start();
    const WindowId apply = open_apply();
    ASSERT_NE(apply, 0);
    EXPECT_EQ(client->box_text(BoxId::VERIFY), "我是李明");
    EXPECT_EQ(client->box_text(BoxId::REMARK), "王五");

    click_box(BoxId::REMARK);
    type("ab");
    EXPECT_EQ(client->box_text(BoxId::REMARK), "王五ab");
    desktop->send_key(Key::BACKSPACE);
    desktop->send_key(Key::DEL);  // nothing selected, caret at the end
    EXPECT_EQ(client->box_text(BoxId::REMARK), "王五a");
    desktop->send_key(Key::SELECT_ALL);
    desktop->send_key(Key::DEL);
    EXPECT_EQ(client->box_text(BoxId::REMARK), "");

    paste("客户 王五");
    EXPECT_EQ(client->box_text(BoxId::REMARK), "客户 王五");
    desktop->send_key(Key::PASTE);  // no selection: appends
    EXPECT_EQ(client->box_text(BoxId::REMARK), "客户 王五客户 王五");
    EXPECT_EQ(client->box_text(BoxId::VERIFY), "我是李明");

    // Another program in front gets the keys; WeChat's boxes stay as they are.
    const WindowId other =
        desktop->create_window(*desktop->add_program("C:\\x\\notepad.exe"), {"记事本", {0, 0, 300, 300}});
    desktop->type_char(U'z');
    EXPECT_EQ(desktop->foreground(), other);
    EXPECT_EQ(client->box_text(BoxId::REMARK), "客户 王五客户 王五");
}

TEST_F(SimWeChat, TagRowsToggleAndOnlyTheBlankStripTakesTheSelection)
{
    start();
    const WindowId apply = open_apply();
    click_box(BoxId::TAG);
    const WindowId drop = win(WinKind::DROPDOWN);
    ASSERT_NE(drop, 0);
    EXPECT_FALSE(desktop->has_caption(drop));
    EXPECT_EQ(desktop->window_owner(drop), apply);
    EXPECT_EQ(desktop->foreground(), drop);
    EXPECT_TRUE(shows(apply, "搜索或创建标签…"));

    click_row("客户B");
    EXPECT_TRUE(client->chips().empty());  // not taken yet
    click_row("同事");
    click_row("同事");  // a second click unselects
    // The title bar does not close the list; a click on another box drops the selection.
    click(Point{desktop->window_rect(apply)->left + 60, desktop->window_rect(apply)->top + 10});
    EXPECT_TRUE(client->dropdown_open());
    click_box(BoxId::REMARK);
    EXPECT_FALSE(client->dropdown_open());
    EXPECT_TRUE(client->chips().empty());

    click_box(BoxId::TAG);
    click_row("客户B");
    click_blank();
    EXPECT_FALSE(client->dropdown_open());
    EXPECT_EQ(client->chips(), std::vector<std::string>{"客户B"});
    EXPECT_TRUE(shows(apply, "客户B"));
    EXPECT_FALSE(shows(apply, "搜索或创建标签…"));

    // Removing: its row, then the blank strip.
    click_box(BoxId::TAG);
    click_row("客户B");
    click_blank();
    EXPECT_TRUE(client->chips().empty());
}

TEST_F(SimWeChat, ANewTagNeedsItsCreateRowAndThenTheBlankStrip)
{
    start();
    open_apply();
    click_box(BoxId::TAG);
    paste("新客户");
    EXPECT_TRUE(shows(win(WinKind::DROPDOWN), "创建新标签“新客户”"));
    click_blank();  // typed only: nothing taken
    EXPECT_TRUE(client->chips().empty());
    EXPECT_EQ(client->box_text(BoxId::TAG), "");

    click_box(BoxId::TAG);
    paste("新客户");
    click_row("创建新标签“新客户”");
    EXPECT_TRUE(client->chips().empty());
    click_blank();
    EXPECT_EQ(client->chips(), std::vector<std::string>{"新客户"});
    const auto tags = client->existing_tags();
    EXPECT_NE(std::find(tags.begin(), tags.end(), "新客户"), tags.end());

    // Typing an existing tag offers its row, no create row.
    click_box(BoxId::TAG);
    paste("同事");
    EXPECT_FALSE(shows(win(WinKind::DROPDOWN), "创建新标签“同事”"));
    EXPECT_TRUE(shows(win(WinKind::DROPDOWN), "同事"));
}

TEST_F(SimWeChat, TheWheelScrollsTheDropDown)
{
    start();
    open_apply();
    click_box(BoxId::TAG);
    const WindowId drop = win(WinKind::DROPDOWN);
    EXPECT_FALSE(shows(drop, "渠道"));  // seventh of seven, below the fold
    const Rect r = *desktop->window_rect(drop);
    desktop->set_cursor_pos({(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    desktop->wheel(-3);
    EXPECT_TRUE(shows(drop, "渠道"));
    EXPECT_FALSE(shows(drop, "客户A"));
    desktop->wheel(3);
    EXPECT_TRUE(shows(drop, "客户A"));
}

TEST_F(SimWeChat, ConfirmRecordsTheApplicationAndCancelOrCloseDoNot)
{
    test::TempDir dir;
    const auto file = dir / "journal.jsonl";
    start(base_scenario(), Journal(file));
    WindowId apply = open_apply();
    click(client->point_of(apply, HitKind::CANCEL));
    EXPECT_EQ(win(WinKind::APPLY), 0);
    apply = [&] {
        click(client->point_of(win(WinKind::ADD), HitKind::ADD_TO_CONTACTS));
        return win(WinKind::APPLY);
    }();
    desktop->post_close(apply);
    EXPECT_FALSE(desktop->is_window(apply));
    EXPECT_TRUE(client->journal().applications().empty());

    click(client->point_of(win(WinKind::ADD), HitKind::ADD_TO_CONTACTS));
    click_box(BoxId::VERIFY);
    paste("您好，我是星河科技的李明");
    click_box(BoxId::TAG);
    click_row("客户A");
    click_blank();
    click(client->point_of(win(WinKind::APPLY), HitKind::CONFIRM));
    EXPECT_EQ(win(WinKind::APPLY), 0);
    ASSERT_EQ(client->journal().applications().size(), 1u);
    const Application want{
        STRANGER, "您好，我是星河科技的李明", "王五", {"客户A"}, "2026-03-02 09:30:" + std::string()};
    const Application& got = client->journal().applications().front();
    EXPECT_EQ(got.phone, want.phone);
    EXPECT_EQ(got.greeting, want.greeting);
    EXPECT_EQ(got.remark, want.remark);
    EXPECT_EQ(got.tags, want.tags);
    EXPECT_EQ(got.time.substr(0, 14), "2026-03-02 09:");

    // The file holds what was sent, read back by a fresh process; a torn last line is skipped.
    {
        std::ofstream torn(file, std::ios::app);
        torn << "{\"phone\": \"1380";
    }
    const auto loaded = load_journal(file);
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded.front(), got);
    EXPECT_TRUE(load_journal(dir / "missing.jsonl").empty());
}

TEST_F(SimWeChat, FavouritesSearchFindsOnlyFavourites)
{
    Scenario s = base_scenario();
    s.page = "favorites";
    start(s);
    const WindowId main = client->main_window();
    click(client->point_of(main, HitKind::BOX, static_cast<int>(BoxId::MAIN_SEARCH)));
    paste("文件传输助手");
    EXPECT_FALSE(client->point_of(main, HitKind::RESULT_ROW, 0).has_value());
    EXPECT_TRUE(shows(main, "无搜索结果"));

    // The chat icon sits at (33, 124) logical pixels.
    const Rect r = *desktop->window_rect(main);
    click(Point{r.left + 33, r.top + 124});
    EXPECT_EQ(client->page(), Page::CHAT);
    click(client->point_of(main, HitKind::BOX, static_cast<int>(BoxId::MAIN_SEARCH)));
    paste("文件传输助手");
    click(client->point_of(main, HitKind::RESULT_ROW, 0));
    EXPECT_EQ(client->open_chat(), "文件传输助手");
    EXPECT_EQ(client->focus(main), BoxId::CHAT_INPUT);
    paste("今日第 1 条 | 王五");
    desktop->send_key(Key::ENTER);
    ASSERT_EQ(client->messages().size(), 1u);
    EXPECT_EQ(client->messages().front().chat, "文件传输助手");
    EXPECT_EQ(client->messages().front().text, "今日第 1 条 | 王五");
}

// ---- faults

TEST_F(SimWeChat, PasteFaultsStrikeOnTheirOccurrence)
{
    Scenario s = base_scenario();
    s.faults = {make_fault(FaultKind::PASTE_LOST, 2), make_fault(FaultKind::READBACK_WRONG, 1, "remark")};
    start(s);
    open_add();  // first paste: the number
    search(STRANGER);
    EXPECT_EQ(client->box_text(BoxId::ADD_SEARCH), STRANGER);
    click(client->point_of(win(WinKind::ADD), HitKind::ADD_TO_CONTACTS));
    click_box(BoxId::VERIFY);
    paste("你好");  // second paste: lost
    EXPECT_EQ(client->box_text(BoxId::VERIFY), "我是李明");
    paste("你好");
    EXPECT_EQ(client->box_text(BoxId::VERIFY), "你好");
    click_box(BoxId::REMARK);
    paste("客户王五");  // first paste into the remark: wrong once
    EXPECT_EQ(client->box_text(BoxId::REMARK), "客户王");
    paste("客户王五");
    EXPECT_EQ(client->box_text(BoxId::REMARK), "客户王五");
}

TEST_F(SimWeChat, ATagThatDoesNotSettleTheFirstTime)
{
    Scenario s = base_scenario();
    s.faults = {make_fault(FaultKind::TAG_NOT_SETTLE, 1)};
    start(s);
    open_apply();
    for (int attempt = 1; attempt <= 2; ++attempt) {
        click_box(BoxId::TAG);
        click_row("客户A");
        click_blank();
        EXPECT_EQ(client->chips().empty(), attempt == 1) << attempt;
    }
}

TEST_F(SimWeChat, ConfirmFaults)
{
    struct Case {
        Fault fault;
        bool window_stays;
        bool recorded;
        bool prompt;
    };
    const Case cases[] = {
        {make_fault(FaultKind::APPLY_STAYS_OPEN), true, false, false},
        {make_fault(FaultKind::RISK_AFTER_CONFIRM, 1, {}, true), false, true, true},
        {make_fault(FaultKind::RISK_AFTER_CONFIRM, 1, {}, false), true, false, true},
        {make_fault(FaultKind::RISK_AFTER_CONFIRM, 2), false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(fault_name(c.fault.kind));
        Scenario s = base_scenario();
        s.faults = {c.fault};
        start(s);
        open_apply();
        click(client->point_of(win(WinKind::APPLY), HitKind::CONFIRM));
        EXPECT_EQ(win(WinKind::APPLY) != 0, c.window_stays);
        EXPECT_EQ(client->journal().applications().size(), c.recorded ? 1u : 0u);
        const WindowId prompt = win(WinKind::PROMPT);
        EXPECT_EQ(prompt != 0, c.prompt);
        if (c.prompt) {
            EXPECT_TRUE(shows(prompt, "操作过于频繁，请稍后再试"));
            EXPECT_FALSE(desktop->has_caption(prompt));
        }
    }
}

TEST_F(SimWeChat, SearchAndOpeningFaultsStrikeOnTheirCount)
{
    Scenario s = base_scenario();
    s.faults = {make_fault(FaultKind::RISK_ON_SEARCH, 2), make_fault(FaultKind::RISK_ON_APPLY_OPEN, 1)};
    start(s);
    const WindowId add = open_add();
    search(NOBODY);
    EXPECT_EQ(win(WinKind::PROMPT), 0);
    search(STRANGER);
    const WindowId prompt = win(WinKind::PROMPT);
    ASSERT_NE(prompt, 0);
    // The prompt lies over the add-friend window, so a capture of it shows the words.
    const Rect a = *desktop->window_rect(add);
    bool inside = false;
    for (const auto& t : client->visible_texts(a)) {
        inside = inside || t.text == "操作过于频繁，请稍后再试";
    }
    EXPECT_TRUE(inside);
    EXPECT_FALSE(shows(add, "添加到通讯录"));
    click(client->point_of(prompt, HitKind::PROMPT_OK));
    search(STRANGER);
    click(client->point_of(add, HitKind::ADD_TO_CONTACTS));
    ASSERT_NE(win(WinKind::APPLY), 0);
    EXPECT_EQ(desktop->window_owner(win(WinKind::PROMPT)), win(WinKind::APPLY));
}

TEST_F(SimWeChat, MainWindowVanishesAndFocusIsStolenAtTheirSearch)
{
    Scenario s = base_scenario();
    OtherWindow thief;
    thief.title = "更新提示";
    thief.rect = {600, 300, 1000, 500};
    thief.focus_thief = true;
    s.other_windows.push_back(thief);
    s.faults = {make_fault(FaultKind::FOCUS_THIEF, 1), make_fault(FaultKind::MAIN_VANISH, 2)};
    start(s);
    const WindowId main = client->main_window();
    open_add();
    search(STRANGER);
    EXPECT_EQ(desktop->window_title(desktop->foreground()), "更新提示");
    EXPECT_TRUE(desktop->is_window(main));
    desktop->switch_to(win(WinKind::ADD));
    search(NOBODY);
    EXPECT_FALSE(desktop->is_window(main));
    EXPECT_EQ(client->main_window(), 0);
}

TEST_F(SimWeChat, SlowWindowsComeLate)
{
    Scenario s = base_scenario();
    s.delays.add_window = 3.0;
    start(s);
    click(client->point_of(client->main_window(), HitKind::PLUS));
    desktop->left_click(*client->text_point(win(WinKind::MENU), "添加朋友"));
    settle(2.0);
    EXPECT_EQ(win(WinKind::ADD), 0);
    settle(1.5);
    EXPECT_NE(win(WinKind::ADD), 0);
}

// ---- pixels

TEST_F(SimWeChat, PixelsAtEachScale)
{
    for (double scale : {1.0, 1.25, 1.5}) {
        SCOPED_TRACE(scale);
        for (bool faint : {false, true}) {
            Scenario s = base_scenario();
            s.scale = scale;
            if (faint) {
                s.faults = {make_fault(FaultKind::PLUS_UNRECOGNISABLE)};
            }
            start(s);
            const WindowId main = client->main_window();
            const Rect r = *desktop->window_rect(main);
            EXPECT_EQ(r.width(), static_cast<int>(960 * scale + 0.5));
            const Image img = desktop->capture(r);

            // The chat icon of the rail is green at its logical point.
            const int cx = static_cast<int>(33 * scale);
            const int cy = static_cast<int>(124 * scale);
            bool green = false;
            for (int dy = -12; dy <= 12 && !green; ++dy) {
                for (int dx = -12; dx <= 12 && !green; ++dx) {
                    const Rgb p = img.at(cx + dx, cy + dy);
                    green = p.g > 150 && p.r < 60;
                }
            }
            EXPECT_TRUE(green);

            // The "+" is a dark neutral ring, unless drawn faint.
            const Point plus = *client->point_of(main, HitKind::PLUS);
            int dark = 0;
            const int reach = static_cast<int>(13 * scale);
            for (int y = plus.y - reach; y <= plus.y + reach; ++y) {
                for (int x = plus.x - reach; x <= plus.x + reach; ++x) {
                    const Rgb p = img.at(x - r.left, y - r.top);
                    dark += (p.r + p.g + p.b) / 3 <= 165 && std::max({p.r, p.g, p.b}) - std::min({p.r, p.g, p.b}) <= 35;
                }
            }
            if (faint) {
                EXPECT_EQ(dark, 0);
            } else {
                EXPECT_GT(dark, static_cast<int>(40 * scale));
            }

            // The search word is drawn in real glyphs inside its reported box.
            const auto texts = client->drawn_texts(main);
            const auto it =
                std::find_if(texts.begin(), texts.end(), [](const DrawnText& t) { return t.text == "搜索"; });
            ASSERT_NE(it, texts.end());
            EXPECT_EQ(it->rect.height(), Font::line_height(static_cast<int>(13 * scale + 0.5)));
            int ink = 0;
            for (int y = it->rect.top; y < it->rect.bottom; ++y) {
                for (int x = it->rect.left; x < it->rect.right; ++x) {
                    const Rgb p = img.at(x - r.left, y - r.top);
                    ink += p.r < 190;
                }
            }
            EXPECT_GT(ink, static_cast<int>(20 * scale * scale));
        }
    }
}

TEST(SimWeChatScenario, ParsesFileAndRejectsNonsense)
{
    test::TempDir dir;
    const auto file = dir / "s.json";
    test::write_text(file, R"({"scale": 1.25, "tags": ["客户A"],
        "directory": {"13800001111": {"kind": "friend", "nickname": "赵六", "tags": ["客户A"]}},
        "faults": [{"kind": "risk_on_search", "at": 3, "times": 2}],
        "other_windows": [{"title": "微信", "rect": [0, 0, 800, 600]}]})");
    const Scenario s = load_scenario(file);
    EXPECT_EQ(s.name, "s");
    EXPECT_DOUBLE_EQ(s.scale, 1.25);
    ASSERT_EQ(s.directory.size(), 1u);
    EXPECT_EQ(s.directory[0].kind, PersonKind::FRIEND);
    ASSERT_EQ(s.faults.size(), 1u);
    EXPECT_FALSE(s.faults[0].strikes(2));
    EXPECT_TRUE(s.faults[0].strikes(3));
    EXPECT_TRUE(s.faults[0].strikes(4));
    EXPECT_FALSE(s.faults[0].strikes(5));
    EXPECT_EQ(s.other_windows.at(0).rect, (Rect{0, 0, 800, 600}));

    test::write_text(file, R"({"monitors": [[0, 0, 1920, 1080], [-3840, 0, 3840, 1080]],
        "main_monitor": 1, "main_maximized": true, "risk_prompt": "overlay", "theme": "dark"})");
    const Scenario wide = load_scenario(file);
    EXPECT_EQ(wide.main_monitor, 1);
    EXPECT_TRUE(wide.main_maximized);
    EXPECT_EQ(wide.risk_prompt, "overlay");
    EXPECT_EQ(wide.theme, "dark");
    utils::FakeClock clock{utils::from_local(2026, 3, 2, 9, 0, 0)};
    SimDesktop desktop(clock, desktop_config(wide));
    const auto client = WeChatClient::launch(desktop, wide);
    EXPECT_EQ(desktop.window_rect(client->main_window()), (Rect{-3840, 0, 0, 1080}));

    for (const char* bad :
         {R"({"scale": 0.5})", R"({"faults": [{"kind": "boom"}]})", R"({"directory": {"1": {"kind": "robot"}}})",
          "not json", R"({"main_monitor": 1})", R"({"risk_prompt": "toast"})", R"({"theme": "blue"})"}) {
        test::write_text(file, bad);
        EXPECT_THROW(load_scenario(file), ScenarioError) << bad;
    }
}

TEST(SimWeChatScenario, ShippedScenariosLoadAndStart)
{
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(NIVORA_SCENARIOS_DIR)) {
        if (entry.path().extension() != ".json") {
            continue;
        }
        SCOPED_TRACE(entry.path().string());
        ++count;
        const Scenario s = load_scenario(entry.path());
        utils::FakeClock clock{utils::from_local(2026, 3, 2, 9, 0, 0)};
        SimDesktop desktop(clock, desktop_config(s));
        const auto client = WeChatClient::launch(desktop, s);
        const WindowId main = client->main_window();
        ASSERT_NE(main, 0);
        const auto texts = client->visible_texts(*desktop.window_rect(main));
        EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const DrawnText& t) { return t.text == "搜索"; }));
    }
    EXPECT_GE(count, 5);
}

}  // namespace
