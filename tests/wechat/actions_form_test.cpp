#include "actions_world.h"

#include <nlohmann/json.hpp>

using namespace nivora;
using namespace nivora::wechat;
using namespace nivora::wechat::testing;

namespace {

constexpr const char* GREETING = "你好，我是星河科技的李明";
constexpr const char* REMARK = "王五-星河科技";

TEST(TagWords, TolerateSpacesAndCheckMarksButNotCaseNorOtherWords)
{
    EXPECT_TRUE(detail::is_our_tag("客户C", "客户C"));
    EXPECT_TRUE(detail::is_our_tag("客户 C", "客户C"));
    EXPECT_TRUE(detail::is_our_tag("✓客户C", "客户C"));
    EXPECT_FALSE(detail::is_our_tag("重要客户C", "客户C"));
    EXPECT_FALSE(detail::is_our_tag("客户A", "客户"));
    EXPECT_FALSE(detail::is_our_tag("客户c", "客户C"));
    EXPECT_FALSE(detail::is_our_tag("客户A", "客"));
    EXPECT_EQ(detail::norm_word(" ✔ 老 客户 "), "老客户");
}

class Form : public ActionsTest {
protected:
    // Chooses tags by hand, as a person would have left them.
    void preset_chips(const Window& apply, const std::vector<std::string>& tags)
    {
        desktop->left_click(*client->point_of(apply.hwnd, HitKind::BOX, static_cast<int>(BoxId::TAG)));
        settle(0.3);
        for (const auto& t : tags) {
            desktop->set_clipboard_text(t);
            desktop->send_key(Key::SELECT_ALL);
            desktop->send_key(Key::PASTE);
            settle(0.3);
            desktop->left_click(*client->point_of(client->window_of(WinKind::DROPDOWN), HitKind::DROP_ROW, 0));
            settle(0.3);
        }
        desktop->left_click({apply.rect.left + apply.width() / 2, apply.rect.top + apply.height() * 85 / 100});
        settle(0.3);
        ASSERT_EQ(client->chips(), tags);
    }
    Application sent(const std::string& phone, const std::string& greeting, const std::string& remark,
                     std::vector<std::string> tags)
    {
        return {phone, greeting, remark, std::move(tags), {}};
    }
    std::vector<Application> journal()
    {
        auto apps = client->applications();
        for (auto& a : apps) {
            a.time.clear();
        }
        return apps;
    }
};

TEST_F(Form, FillsReadsBackAndSendsExactlyWhatWasAsked)
{
    start();  // humanised input
    const Window apply = applying();
    const FormResult form = actions->fill_application_form(apply, GREETING, REMARK, "客户B");
    ASSERT_TRUE(form.ok);
    EXPECT_EQ(form.steps, (std::vector<FormStep>{{"验证消息", true, "已填入"},
                                                 {"备注", true, "已填入"},
                                                 {"标签", true, "标签已设置（点选 '客户B'）"}}));
    EXPECT_TRUE(logged("标签下拉命中 已有行：'客户B' @("));
    EXPECT_TRUE(journal().empty());
    const SendResult result = actions->confirm_send(apply);
    EXPECT_TRUE(result.sent);
    EXPECT_EQ(result.message, "已点确定");
    EXPECT_EQ(journal(), (std::vector<Application>{sent(STRANGER, GREETING, REMARK, {"客户B"})}));
}

TEST_F(Form, RemarkFieldUnderTheNewerClientsLabelIsFilled)
{
    Scenario s = base_scenario();
    s.wording = "4x";
    start(s);
    const Window apply = applying();
    const FormResult form = actions->fill_application_form(apply, GREETING, REMARK, "");
    ASSERT_TRUE(form.ok);
    EXPECT_EQ(client->box_text(BoxId::REMARK), REMARK);
    EXPECT_TRUE(actions->confirm_send(apply).sent);
    EXPECT_EQ(journal(), (std::vector<Application>{sent(STRANGER, GREETING, REMARK, {})}));
}

TEST_F(Form, EmptyGreetingClearsWhatWeChatPutThere)
{
    start_direct();
    const Window apply = applying();
    ASSERT_FALSE(client->box_text(BoxId::VERIFY).empty());
    const FormResult form = actions->fill_application_form(apply, "", REMARK, "");
    ASSERT_TRUE(form.ok);
    EXPECT_EQ(form.steps.front(), (FormStep{"验证消息", true, "已清空"}));
    EXPECT_EQ(form.steps.back(), (FormStep{"标签", true, "已关闭，不加标签"}));
    ASSERT_TRUE(actions->confirm_send(apply).sent);
    EXPECT_EQ(journal(), (std::vector<Application>{sent(STRANGER, "", REMARK, {})}));
}

TEST_F(Form, FieldReadBackWrongOnceIsFilledAgain)
{
    Scenario s = base_scenario();
    s.faults.push_back(fault(FaultKind::READBACK_WRONG, 1, "remark"));
    start_direct(s);
    const Window apply = applying();
    const FormResult form = actions->fill_application_form(apply, GREETING, REMARK, "");
    ASSERT_TRUE(form.ok);
    EXPECT_EQ(client->box_text(BoxId::REMARK), REMARK);
    ASSERT_TRUE(actions->confirm_send(apply).sent);
    EXPECT_EQ(journal(), (std::vector<Application>{sent(STRANGER, GREETING, REMARK, {})}));
}

TEST_F(Form, FieldThatNeverReadsBackFailsAndTheEngineOrderSendsNothingWrong)
{
    Scenario s = base_scenario();
    s.faults.push_back(fault(FaultKind::READBACK_WRONG, 1, "remark", true, 3));
    start_direct(s);
    const Window apply = applying();
    FormResult form = actions->fill_application_form(apply, GREETING, REMARK, "同事");
    ASSERT_FALSE(form.ok);
    EXPECT_EQ(form.steps,
              (std::vector<FormStep>{{"验证消息", true, "已填入"}, {"备注", false, "「remark_label」回读不到内容"}}));
    EXPECT_TRUE(client->chips().empty());  // stopped at the first failure

    // Cancel, reopen and fill once more, as row processing does.
    ASSERT_TRUE(actions->cancel_dialog(apply));
    settle(0.3);
    EXPECT_FALSE(apply_window());
    ASSERT_TRUE(add_window());
    const auto again = actions->reopen_apply_dialog();
    ASSERT_TRUE(again);
    form = actions->fill_application_form(*again, GREETING, REMARK, "同事");
    ASSERT_TRUE(form.ok);
    ASSERT_TRUE(actions->confirm_send(*again).sent);
    EXPECT_EQ(journal(), (std::vector<Application>{sent(STRANGER, GREETING, REMARK, {"同事"})}));
}

TEST_F(Form, NewTagGoesThroughTheCreateRowAndTheBlankStrip)
{
    start_direct();
    const Window apply = applying();
    const Outcome o = actions->form().apply_tag(apply, "新客户");
    EXPECT_EQ(o, (Outcome{true, "标签已设置（点选 '创建新标签“新客户”'）"}));
    EXPECT_TRUE(logged("标签下拉命中 创建行：'创建新标签“新客户”'"));
    EXPECT_EQ(client->chips(), std::vector<std::string>{"新客户"});
}

TEST_F(Form, TagBoxHoldingAnotherTagIsEmptiedThroughTheListThenSet)
{
    start_direct();
    const Window apply = applying();
    preset_chips(apply, {"朋友"});  // last of nine tags: its row needs scrolling
    desktop->clear_events();
    const Outcome o = actions->form().apply_tag(apply, "客户B");
    EXPECT_TRUE(o.ok) << o.message;
    EXPECT_EQ(client->chips(), std::vector<std::string>{"客户B"});
    EXPECT_GE(inputs_of(EventKind::WHEEL), 3);
    ASSERT_TRUE(actions->confirm_send(apply).sent);
    EXPECT_EQ(journal().at(0).tags, std::vector<std::string>{"客户B"});
}

TEST_F(Form, TargetBesideExtraTagsIsKeptAloneAfterRemovingThem)
{
    start_direct();
    const Window apply = applying();
    preset_chips(apply, {"客户A", "同事"});
    const Outcome o = actions->form().apply_tag(apply, "客户A");
    EXPECT_EQ(o, (Outcome{true, "已删除多余标签，标签已是目标值"}));
    EXPECT_EQ(client->chips(), std::vector<std::string>{"客户A"});
}

TEST_F(Form, BoxAlreadyHoldingTheTargetIsNotTouched)
{
    start_direct();
    const Window apply = applying();
    preset_chips(apply, {"展会"});
    desktop->clear_events();
    EXPECT_EQ(actions->form().apply_tag(apply, "展会"), (Outcome{true, "标签已是目标值"}));
    EXPECT_EQ(client->chips(), std::vector<std::string>{"展会"});
    EXPECT_FALSE(client->dropdown_open());

    // With the tag switched off the box keeps whatever it holds.
    const FormResult form = actions->fill_application_form(apply, GREETING, REMARK, "  ");
    ASSERT_TRUE(form.ok);
    EXPECT_EQ(client->chips(), std::vector<std::string>{"展会"});
}

TEST_F(Form, TagThatSettlesOnlyLaterOrNever)
{
    Scenario s = base_scenario();
    s.faults.push_back(fault(FaultKind::TAG_NOT_SETTLE, 1));
    start_direct(s);
    Window apply = applying();
    Outcome o = actions->form().apply_tag(apply, "新客户");
    EXPECT_TRUE(o.ok) << o.message;
    EXPECT_EQ(client->chips(), std::vector<std::string>{"新客户"});
    EXPECT_EQ(shots_named("标签没设上_").size(), 1u);

    s = base_scenario();
    s.faults.push_back(fault(FaultKind::TAG_NOT_SETTLE, 1, {}, true, 20));
    start_direct(s);
    apply = applying();
    o = actions->form().apply_tag(apply, "新客户");
    EXPECT_EQ(o, (Outcome{false, "标签没有生效（应为 ['新客户']）"}));
    EXPECT_TRUE(client->chips().empty());
    EXPECT_EQ(shots_named("标签没设上_第1次_").size(), 2u);  // one of them from the first window
    EXPECT_EQ(shots_named("标签没设上_第3次_").size(), 1u);
    EXPECT_TRUE(logged("标签没设上，已存截图 logs\\标签没设上_第2次_"));
    EXPECT_TRUE(journal().empty());
}

TEST_F(Form, LostTagPasteIsNotTakenForATagFromTheOpenListOfExistingTags)
{
    Scenario s = base_scenario();
    s.tags = {"客户A", "老客户"};
    s.faults.push_back(fault(FaultKind::PASTE_LOST, 1, "tag"));
    start_direct(s);
    const Window apply = applying();
    const Outcome o = actions->form().apply_tag(apply, "客户");
    EXPECT_EQ(shots_named("标签没设上_第1次_").size(), 1u);
    EXPECT_TRUE(o.ok) << o.message;
    EXPECT_EQ(client->chips(), std::vector<std::string>{"客户"});
    ASSERT_TRUE(actions->confirm_send(apply).sent);
    EXPECT_EQ(journal().at(0).tags, std::vector<std::string>{"客户"});
}

// The client's texts, and risk words in another program's window (a ledger
// open in WPS) whenever a capture is wider than WeChat's windows.
class OcrWithALedgerOnScreen final : public OcrEngine {
public:
    OcrWithALedgerOnScreen(SimDesktop& desktop, WeChatClient& client) : inner_(desktop, client) {}
    std::vector<OcrItem> read(const Image& image) override
    {
        auto items = inner_.read(image);
        if (image.width >= 1900) {
            items.push_back(make_item({PointF{10, 10}, PointF{400, 10}, PointF{400, 30}, PointF{10, 30}},
                                      "微信提示操作频繁，可能已发送，请人工确认", 1.0));
        }
        return items;
    }

private:
    SimOcr inner_;
};

TEST_F(Form, RiskWordsOutsideWeChatsWindowsAreNoPrompt)
{
    start_direct();
    read_with(std::make_unique<OcrWithALedgerOnScreen>(*desktop, *client));
    const Window apply = applying();
    ASSERT_TRUE(actions->fill_application_form(apply, GREETING, REMARK, "").ok);
    EXPECT_TRUE(actions->confirm_send(apply).sent);
    EXPECT_EQ(journal().size(), 1u);
}

TEST_F(Form, RiskPromptWhenTheApplicationOpensIsNotSent)
{
    Scenario s = base_scenario();
    s.faults.push_back(fault(FaultKind::RISK_ON_APPLY_OPEN));
    start_direct(s);
    const Window add = searched(STRANGER);
    try {
        actions->open_apply_dialog(add);
        FAIL() << "no RiskControl";
    } catch (const RiskControl& e) {
        EXPECT_FALSE(e.sent());
        EXPECT_STREQ(e.what(), "操作过于频繁，请稍后再试");
    }
}

TEST_F(Form, RiskPromptAfterConfirmMayHaveBeenSent)
{
    for (const bool went_out : {true, false}) {
        Scenario s = base_scenario();
        s.faults.push_back(fault(FaultKind::RISK_AFTER_CONFIRM, 1, {}, went_out));
        start_direct(s);
        const Window apply = applying();
        ASSERT_TRUE(actions->fill_application_form(apply, GREETING, REMARK, "").ok);
        try {
            actions->confirm_send(apply);
            FAIL() << "no RiskControl";
        } catch (const RiskControl& e) {
            EXPECT_TRUE(e.sent());
            EXPECT_STREQ(e.what(), "操作过于频繁，请稍后再试");
        }
        EXPECT_EQ(journal().size(), went_out ? 1u : 0u);
    }
}

TEST_F(Form, ApplicationWindowThatStaysOpenIsNotSent)
{
    Scenario s = base_scenario();
    s.faults.push_back(fault(FaultKind::APPLY_STAYS_OPEN));
    start_direct(s);
    const Window apply = applying();
    ASSERT_TRUE(actions->fill_application_form(apply, GREETING, REMARK, "").ok);
    const double before = clock.monotonic();
    const SendResult r = actions->confirm_send(apply);
    EXPECT_FALSE(r.sent);
    EXPECT_EQ(r.message, "点了「确定」但申请窗口没有关闭，多半没发出去，请人工确认");
    EXPECT_GE(clock.monotonic() - before, 4.0);
    EXPECT_TRUE(journal().empty());
    // Left open, it would take the next contact's application.
    EXPECT_FALSE(apply_window());
}

TEST_F(Form, LeftoverApplicationWindowIsNeverFilledForTheNextContact)
{
    start_direct();
    applying(STRANGER);
    desktop->post_close(add_window()->hwnd);
    settle();
    const Window apply = actions->open_apply_dialog(searched(STRANGER2));
    ASSERT_TRUE(actions->fill_application_form(apply, GREETING, REMARK, "").ok);
    ASSERT_TRUE(actions->confirm_send(apply).sent);
    ASSERT_EQ(journal().size(), 1u);
    EXPECT_EQ(journal()[0].phone, STRANGER2);
    EXPECT_EQ(journal()[0].remark, REMARK);
}

TEST_F(Form, PauseAfterFillingComesBeforeTheConfirmClick)
{
    start_direct();
    const Window apply = applying();
    ASSERT_TRUE(actions->fill_application_form(apply, GREETING, REMARK, "").ok);
    pause = true;
    desktop->clear_events();
    EXPECT_THROW(actions->confirm_send(apply), PausedByUser);
    EXPECT_EQ(any_input(), 0);
    EXPECT_TRUE(journal().empty());
}

TEST_F(Form, TheHookBeforeTheConfirmClickRunsOnlyWhenTheClickFollows)
{
    start_direct();
    Window apply = applying();
    ASSERT_TRUE(actions->fill_application_form(apply, GREETING, REMARK, "").ok);
    int hooked = 0;
    const auto hook = [&] {
        ++hooked;
        EXPECT_TRUE(journal().empty()) << "runs before the click";
    };
    stop = true;
    EXPECT_THROW(actions->confirm_send(apply, hook), Interrupted);
    EXPECT_EQ(hooked, 0);
    stop = false;
    // A hook that fails keeps the click from happening.
    EXPECT_THROW(actions->confirm_send(apply, [] { throw std::runtime_error("disk full"); }), std::runtime_error);
    EXPECT_TRUE(journal().empty());
    EXPECT_TRUE(actions->confirm_send(apply, hook).sent);
    EXPECT_EQ(hooked, 1);
    EXPECT_EQ(journal().size(), 1u);
}

TEST_F(Form, PauseAtAnyCheckLeavesNoHalfTypedFieldAndNeverFollowsTheConfirmClick)
{
    bool completed = false;
    for (int n = 0; n < 400 && !completed; n += 3) {
        ActionsOptions o;
        o.humanize = false;
        int checks = 0;
        o.should_pause = [&checks, n] { return ++checks > n; };
        start(base_scenario(), o);
        try {
            const Window apply = applying();
            ASSERT_TRUE(actions->fill_application_form(apply, GREETING, REMARK, "新客户").ok);
            ASSERT_TRUE(actions->confirm_send(apply).sent);
            completed = true;
        } catch (const PausedByUser&) {
            EXPECT_TRUE(journal().empty()) << n;
            if (apply_window()) {
                const std::string verify = client->box_text(BoxId::VERIFY);
                const std::string remark = client->box_text(BoxId::REMARK);
                EXPECT_TRUE(verify == "我是李明" || verify == GREETING || verify.empty()) << n << " " << verify;
                EXPECT_TRUE(remark == "王五" || remark == REMARK || remark.empty()) << n << " " << remark;
            }
        }
    }
    EXPECT_TRUE(completed);
    EXPECT_EQ(journal(), (std::vector<Application>{sent(STRANGER, GREETING, REMARK, {"新客户"})}));
}

TEST_F(Form, StaleWindowsAreCancelledAndClosed)
{
    start_direct();
    applying();
    const auto notes = actions->close_stale_windows();
    EXPECT_EQ(notes,
              (std::vector<std::string>{"关闭残留的申请窗口（点了取消，未发送）", "关闭残留的「添加朋友」窗口"}));
    EXPECT_FALSE(apply_window());
    EXPECT_FALSE(add_window());
    EXPECT_TRUE(journal().empty());
    EXPECT_TRUE(actions->close_stale_windows().empty());
}

TEST_F(Form, StaleApplicationWithoutACancelButtonIsClosed)
{
    utils::Json config = read_locator_json(default_locator_path());
    config["anchors"]["cancel"] = {"放弃"};  // a cancel button that is not read
    ActionsOptions o;
    o.humanize = false;
    o.locator = std::make_shared<const Locator>(config);
    start(base_scenario(), o);
    applying();
    EXPECT_EQ(actions->close_stale_windows(),
              (std::vector<std::string>{"申请窗口没找到「取消」，直接关窗", "关闭残留的「添加朋友」窗口"}));
    EXPECT_FALSE(apply_window());
    EXPECT_TRUE(journal().empty());
}

TEST_F(Form, MissingAddButtonOrApplicationWindowIsALookupError)
{
    start_direct();
    Window add = actions->open_add_friend();
    ASSERT_EQ(actions->search_phone(add, FRIEND).kind, SearchKind::ALREADY_FRIEND);
    try {
        actions->open_apply_dialog(add);
        FAIL();
    } catch (const LookupError& e) {
        EXPECT_STREQ(e.what(), "没有「添加到通讯录」按钮");
    }

    Scenario s = base_scenario();
    s.delays.apply_window = 30;
    start_direct(s);
    add = searched(STRANGER);
    try {
        actions->open_apply_dialog(add);
        FAIL();
    } catch (const LookupError& e) {
        EXPECT_STREQ(e.what(), "「申请添加朋友」窗口没有出现");
    }
}

}  // namespace
