#include "sim/wechat/add_friend.h"

#include "sim/wechat/items.h"
#include "sim/wechat/style.h"
#include "sim/wechat/text_box.h"
#include "utils/text.h"

namespace nivora::sim::wechat {

using namespace items;

AddFriendWindow::AddFriendWindow(SimDesktop& desktop, const Scenario& scenario, ClientWindows& windows, Timers& timers,
                                 FaultPlan& faults, RiskPrompt& prompt, MainWindow& main, ApplicationForm& form)
    : desktop_(desktop), scenario_(scenario), windows_(windows), timers_(timers), faults_(faults), prompt_(prompt),
      main_(main), form_(form)
{
}

TextBox* AddFriendWindow::search_box() { return windows_.find(WinKind::ADD) != 0 ? &search_ : nullptr; }

void AddFriendWindow::open()
{
    if (const WindowId existing = windows_.find(WinKind::ADD)) {
        desktop_.force_foreground(existing);
        return;
    }
    search_ = {};
    searched_.clear();
    searching_ = false;
    result_.reset();
    const int h = scenario_.add_window_height;
    const WindowId w =
        windows_.open(WinKind::ADD, ADD_TITLE, windows_.centred_over(windows_.main(), ADD_W, h), true, 0);
    windows_.set_focus(w, BoxId::ADD_SEARCH);
}

void AddFriendWindow::click(Hit hit)
{
    const WindowId w = windows_.find(WinKind::ADD);
    switch (hit.kind) {
    case HitKind::BOX: windows_.set_focus(w, static_cast<BoxId>(hit.index)); break;
    case HitKind::SEARCH_BUTTON: start_search(); break;
    case HitKind::ADD_TO_CONTACTS:
        timers_.later(scenario_.delays.apply_window, [this](SimDesktop&) { open_form(); });
        break;
    case HitKind::SEND_MESSAGE: {
        const Person p = *result_;
        windows_.close(w);
        main_.open_chat_named(p.remark.empty() ? p.nickname : p.remark);
        if (const WindowId m = windows_.main()) {
            desktop_.restore(m);
        }
        break;
    }
    case HitKind::CLOSE: windows_.close(w); break;
    default: break;
    }
}

void AddFriendWindow::start_search()
{
    const std::string number = utils::without_spaces(search_.text);
    if (number.empty()) {
        return;
    }
    const int n = faults_.count_search();
    if (faults_.strikes(FaultKind::MAIN_VANISH, n)) {
        vanish();
        return;
    }
    if (faults_.strikes(FaultKind::FOCUS_THIEF, n)) {
        faults_.steal_focus(desktop_);
    }
    searching_ = true;
    result_.reset();
    searched_ = number;
    timers_.later(scenario_.delays.search, [this, n, number](SimDesktop&) {
        const WindowId w = windows_.find(WinKind::ADD);
        if (w == 0 || searched_ != number || !searching_) {
            return;
        }
        searching_ = false;
        if (faults_.strikes(FaultKind::RISK_ON_SEARCH, n)) {
            prompt_.show(w, scenario_.risk_text);
            return;
        }
        Person found;
        found.phone = number;
        found.kind = PersonKind::NOT_FOUND;
        for (const auto& p : scenario_.directory) {
            if (p.phone == number) {
                found = p;
            }
        }
        result_ = found;
    });
}

void AddFriendWindow::edited()
{
    result_.reset();
    searching_ = false;
    searched_.clear();
}

void AddFriendWindow::open_form()
{
    const WindowId add = windows_.find(WinKind::ADD);
    if (add == 0 || !result_ || result_->kind != PersonKind::STRANGER) {
        return;
    }
    form_.open(*result_, add);
}

void AddFriendWindow::vanish()
{
    windows_.destroy_all();
    timers_.clear();
}

std::vector<Item> AddFriendWindow::layout(int W, int H) const
{
    std::vector<Item> out;
    out.push_back(fill({0, 0, W, H}, WHITE));
    out.push_back(area({0, 0, W - 40, 36}, {HitKind::TITLE_BAR, 0}));
    out.push_back(text(20, 10, ADD_TITLE, 14, TEXT_MAIN));
    out.push_back(shape(Item::Op::GLYPH_CLOSE, {W - 40, 0, W, 36}, GLYPH, {}, {HitKind::CLOSE, 0}));
    const Rect box{20, 48, W - 20, 84};
    out.push_back(round(box, FIELD_BG, 4, {HitKind::BOX, static_cast<int>(BoxId::ADD_SEARCH)}));
    out.push_back(shape(Item::Op::ICON, {30, 59, 44, 73}, {0x8C, 0x8C, 0x8C}, "search"));
    const Rect clip{50, box.top, box.right - 8, box.bottom};
    if (search_.text.empty()) {
        out.push_back(text(52, 56, "微信号/手机号", 14, PLACEHOLDER, false, clip));
    } else {
        out.push_back(text(52, 56, search_.text, 14, TEXT_MAIN, false, clip));
        button(out, {W - 96, 96, W - 20, 128}, "搜索", true, {HitKind::SEARCH_BUTTON, 0});
    }
    show_result(out, W, H);
    return out;
}

void AddFriendWindow::show_result(std::vector<Item>& out, int W, int H) const
{
    const int y0 = 148;
    if (searching_) {
        out.push_back(centred_text({0, y0, W, y0 + 40}, "正在搜索…", 13, TEXT_GREY));
        return;
    }
    if (!result_) {
        return;
    }
    const Person& p = *result_;
    switch (p.kind) {
    case PersonKind::STRANGER:
        out.push_back(shape(Item::Op::AVATAR, {20, y0, 84, y0 + 64}, {}, p.nickname));
        out.push_back(text(100, y0 + 6, p.nickname, 16, TEXT_MAIN, true));
        out.push_back(text(100, y0 + 38, "地区：" + p.region, 12, TEXT_GREY));
        out.push_back(fill({20, y0 + 84, W - 20, y0 + 85}, LINE));
        button(out, {W / 2 - 84, y0 + 104, W / 2 + 84, y0 + 140}, "添加到通讯录", true, {HitKind::ADD_TO_CONTACTS, 0});
        break;
    case PersonKind::FRIEND: {
        out.push_back(shape(Item::Op::AVATAR, {20, y0, 84, y0 + 64}, {}, p.nickname));
        out.push_back(text(100, y0 + 2, p.remark.empty() ? p.nickname : p.remark, 16, TEXT_MAIN, true));
        out.push_back(text(100, y0 + 28, "昵称：" + p.nickname, 12, TEXT_GREY));
        out.push_back(text(100, y0 + 46, "微信号：" + p.wechat_id, 12, TEXT_GREY));
        out.push_back(fill({20, y0 + 84, W - 20, y0 + 85}, LINE));
        out.push_back(text(20, y0 + 96, "朋友资料", 13, TEXT_GREY));
        int y = y0 + 126;
        const auto row = [&](const std::string& label, const std::string& value) {
            out.push_back(text(20, y, label, 14, TEXT_GREY));
            out.push_back(text(96, y, value, 14, TEXT_MAIN, false, {96, y, W - 20, y + 30}));
            y += 32;
        };
        if (!p.remark.empty()) {
            row("备注", p.remark);
        }
        if (!p.tags.empty()) {
            std::string joined;
            for (const auto& t : p.tags) {
                joined += (joined.empty() ? "" : "，") + t;
            }
            row("标签", joined);
        }
        row("来源", "通过搜索手机号添加");
        // A short window cuts the button off.
        if (H - 64 >= y + 8) {
            button(out, {W / 2 - 84, H - 64, W / 2 + 84, H - 28}, "发消息", true, {HitKind::SEND_MESSAGE, 0});
        }
        break;
    }
    case PersonKind::NOT_FOUND:
        if (scenario_.wording == "4x") {
            out.push_back(centred_text({0, y0 + 10, W, y0 + 40}, "找不到相关账号或内容", 14, TEXT_MAIN));
            break;
        }
        out.push_back(centred_text({0, y0 + 10, W, y0 + 40}, "无法找到该用户", 14, TEXT_MAIN));
        out.push_back(centred_text({0, y0 + 40, W, y0 + 64}, "请检查你填写的账号是否正确。", 12, TEXT_GREY));
        break;
    }
}

PlusMenu::PlusMenu(SimDesktop& desktop, const Scenario& scenario, ClientWindows& windows, Timers& timers,
                   AddFriendWindow& add)
    : desktop_(desktop), scenario_(scenario), windows_(windows), timers_(timers), add_(add)
{
}

void PlusMenu::open_soon()
{
    timers_.later(scenario_.delays.menu, [this](SimDesktop&) {
        const WindowId main = windows_.main();
        if (main == 0 || windows_.find(WinKind::MENU) != 0) {
            return;
        }
        const Rect r = desktop_.restored_rect(main).value_or(Rect{});
        const int left = r.left + windows_.px(PLUS_BOX.left);
        const int top = r.top + windows_.px(PLUS_BOX.bottom + 4);
        const int h = 12 + static_cast<int>(scenario_.plus_menu.size()) * MENU_ROW_H;
        windows_.open(WinKind::MENU, "", {left, top, left + windows_.px(MENU_W), top + windows_.px(h)}, false, main);
    });
}

void PlusMenu::click(WindowId menu, Hit hit)
{
    if (hit.kind != HitKind::MENU_ITEM) {
        return;
    }
    const std::string item = scenario_.plus_menu.at(static_cast<std::size_t>(hit.index));
    windows_.close(menu);
    if (item == ADD_TITLE) {
        timers_.later(scenario_.delays.add_window, [this](SimDesktop&) { add_.open(); });
    }
}

std::vector<Item> PlusMenu::layout(int W, int H) const
{
    std::vector<Item> out;
    out.push_back(bordered({0, 0, W, H}, BOX_BORDER, WHITE));
    for (std::size_t i = 0; i < scenario_.plus_menu.size(); ++i) {
        const int y = 6 + static_cast<int>(i) * MENU_ROW_H;
        out.push_back(area({0, y, W, y + MENU_ROW_H}, {HitKind::MENU_ITEM, static_cast<int>(i)}));
        out.push_back(text(20, y + 10, scenario_.plus_menu[i], 14, TEXT_MAIN));
    }
    return out;
}

}  // namespace nivora::sim::wechat
