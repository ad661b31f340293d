#include "actions_world.h"

using namespace nivora;
using namespace nivora::wechat;
using namespace nivora::wechat::testing;

namespace {

constexpr const char* PROGRESS = "今日第 3 条 | 王五 | 星河科技 | 13800001111";

class Feedback : public ActionsTest {
protected:
    std::vector<std::string> posted(const std::string& chat)
    {
        std::vector<std::string> out;
        for (const auto& m : client->messages()) {
            if (m.chat == chat) {
                out.push_back(m.text);
            }
        }
        return out;
    }
};

TEST_F(Feedback, PostsIntoTheAssistantChatNotTheOpenOne)
{
    start();  // humanised; the chat with 王芳 is open
    EXPECT_EQ(actions->notify_file_helper(PROGRESS), (Outcome{true, "已发送"}));
    EXPECT_EQ(posted("文件传输助手"), std::vector<std::string>{PROGRESS});
    EXPECT_TRUE(posted("王芳").empty());
    EXPECT_EQ(client->open_chat(), "文件传输助手");
    EXPECT_FALSE(logged("切回聊天页"));
}

TEST_F(Feedback, FromTheFavouritesPageItSwitchesToTheChatPageFirst)
{
    Scenario s = base_scenario();
    s.page = "favorites";
    start_direct(s);
    EXPECT_EQ(actions->notify_file_helper(PROGRESS), (Outcome{true, "已发送"}));
    EXPECT_TRUE(logged("这个页面的搜索框不是全局搜索，切回聊天页再试"));
    EXPECT_EQ(posted("文件传输助手"), std::vector<std::string>{PROGRESS});
}

TEST_F(Feedback, ChatIconIsClickedAtTheScaledRailPoint)
{
    Scenario s = base_scenario(1.25);
    s.page = "favorites";
    start_direct(s);
    const Window main = main_window();
    ASSERT_TRUE(actions->notify_file_helper(PROGRESS).ok);
    bool clicked = false;
    for (const auto& e : desktop->events()) {
        clicked |= e.kind == EventKind::CLICK && e.at == Point{main.rect.left + 41, main.rect.top + 155};
    }
    EXPECT_TRUE(clicked);
}

TEST_F(Feedback, APasteThatDoesNotLandIsRetriedOnceThenGivenUp)
{
    Scenario s = base_scenario();
    s.faults.push_back(fault(FaultKind::PASTE_LOST, 1, "chat"));
    start_direct(s);
    EXPECT_EQ(actions->notify_file_helper(PROGRESS), (Outcome{true, "已发送"}));
    EXPECT_TRUE(logged("聊天输入框没粘进去（第 1 次），重粘"));
    EXPECT_EQ(shots_named("文件传输助手没粘上_").size(), 1u);
    EXPECT_EQ(posted("文件传输助手"), std::vector<std::string>{PROGRESS});

    s = base_scenario();
    s.faults.push_back(fault(FaultKind::PASTE_LOST, 1, "chat", true, 2));
    start_direct(s);
    EXPECT_EQ(actions->notify_file_helper("今日第 4 条 | 孙七 | 星河科技 | 13800001112"),
              (Outcome{false, "消息没粘进聊天输入框，已放弃发送"}));
    EXPECT_TRUE(posted("文件传输助手").empty());
}

TEST_F(Feedback, SearchBoxThatShowsOtherTextIsClearedAndTypedAgain)
{
    Scenario s = base_scenario();
    s.faults.push_back(fault(FaultKind::PASTE_LOST, 1, "main_search"));
    start_direct(s);
    desktop->set_clipboard_text("报价单");
    EXPECT_EQ(actions->notify_file_helper(PROGRESS), (Outcome{true, "已发送"}));
    EXPECT_TRUE(logged("搜索框没粘进去（第 1 次），清空重来"));
    EXPECT_EQ(desktop->clipboard_text(), "报价单");

    // Never typed: two attempts, the chat page, two more, then no row.
    s = base_scenario();
    s.faults.push_back(fault(FaultKind::PASTE_LOST, 1, "main_search", true, 10));
    start_direct(s);
    EXPECT_EQ(actions->notify_file_helper(PROGRESS), (Outcome{false, "搜索结果里没有「文件传输助手」"}));
    EXPECT_TRUE(logged("搜索框没粘进去（第 2 次），清空重来"));
    EXPECT_TRUE(posted("文件传输助手").empty());
}

TEST_F(Feedback, ChatThatDoesNotSwitchGetsNothingPasted)
{
    start_direct();
    const Window main = main_window();
    // Someone at the machine goes straight back to the chat with 王芳.
    const Point wang{main.rect.left + 200, main.rect.top + 70};
    for (int i = 1; i <= 300; ++i) {
        desktop->schedule(clock.monotonic() + 0.1 * i, [this, wang](SimDesktop& d) {
            if (client->open_chat() == "文件传输助手") {
                d.user_press(wang);
                d.user_release();
            }
        });
    }
    EXPECT_EQ(actions->notify_file_helper(PROGRESS), (Outcome{false, "没有进入「文件传输助手」会话，已放弃发送"}));
    EXPECT_TRUE(logged("点了文件传输助手但聊天窗口没切过去，放弃这次发送"));
    EXPECT_TRUE(client->messages().empty());
    EXPECT_EQ(client->box_text(BoxId::CHAT_INPUT), "");
}

TEST_F(Feedback, ChatTitleIsReadInTheTitleZone)
{
    start_direct();
    const Window main = actions->frame().ensure_main();
    const double before = clock.monotonic();
    EXPECT_FALSE(detail::chat_title_is(actions->frame(), main.rect, "文件传输助手"));
    EXPECT_GE(clock.monotonic() - before, 2.5);
    EXPECT_TRUE(detail::chat_title_is(actions->frame(), main.rect, "王芳"));
}

TEST_F(Feedback, InputReadBackToleratesSplitLinesAndDroppedSeparators)
{
    start_direct();
    const Window main = actions->frame().ensure_main();
    EXPECT_FALSE(actions->frame().input_shows(main, PROGRESS));
    desktop->left_click({main.rect.left + main.width() * 62 / 100, main.rect.top + main.height() * 86 / 100});
    desktop->set_clipboard_text("今日第3条王五 星河科技13800001111");
    desktop->send_key(Key::PASTE);
    settle(0.3);
    EXPECT_TRUE(actions->frame().input_shows(main, PROGRESS));
}

TEST_F(Feedback, WeChatClosedIsALookupError)
{
    start_direct();
    desktop->destroy_window(client->main_window());
    EXPECT_THROW(actions->notify_file_helper(PROGRESS), LookupError);
}

}  // namespace
