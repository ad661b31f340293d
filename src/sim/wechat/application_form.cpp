#include "sim/wechat/application_form.h"

#include "sim/wechat/items.h"
#include "sim/wechat/style.h"
#include "utils/clock.h"

namespace nivora::sim::wechat {

using namespace items;

ApplicationForm::ApplicationForm(SimDesktop& desktop, const Scenario& scenario, ClientWindows& windows, Timers& timers,
                                 FaultPlan& faults, RiskPrompt& prompt, Journal& journal)
    : desktop_(desktop), scenario_(scenario), windows_(windows), timers_(timers), faults_(faults), prompt_(prompt),
      journal_(journal), dropdown_(windows, desktop, faults, tag_, chips_, scenario.tags)
{
}

TextBox* ApplicationForm::box(BoxId b)
{
    if (windows_.find(WinKind::APPLY) == 0) {
        return nullptr;
    }
    switch (b) {
    case BoxId::VERIFY: return &verify_;
    case BoxId::REMARK: return &remark_;
    case BoxId::TAG: return &tag_;
    default: return nullptr;
    }
}

void ApplicationForm::open(const Person& person, WindowId over)
{
    if (const WindowId existing = windows_.find(WinKind::APPLY)) {
        desktop_.force_foreground(existing);
        return;
    }
    phone_ = person.phone;
    verify_ = {"我是" + scenario_.self_name};
    remark_ = {person.nickname};
    tag_ = {};
    chips_.clear();
    permission_ = 0;
    dropdown_.reset();
    const WindowId w =
        windows_.open(WinKind::APPLY, APPLY_TITLE, windows_.centred_over(over, APPLY_W, APPLY_H), true, 0);
    windows_.set_focus(w, BoxId::VERIFY);
    if (faults_.strikes(FaultKind::RISK_ON_APPLY_OPEN, faults_.count_apply_open())) {
        prompt_.show(w, scenario_.risk_text);
    }
}

void ApplicationForm::click(Hit hit)
{
    const WindowId w = windows_.find(WinKind::APPLY);
    switch (hit.kind) {
    case HitKind::BOX: {
        const auto b = static_cast<BoxId>(hit.index);
        windows_.set_focus(w, b);
        if (b == BoxId::TAG) {
            dropdown_.open();
        }
        break;
    }
    case HitKind::PERMISSION: permission_ = hit.index; break;
    case HitKind::CANCEL:
    case HitKind::CLOSE: windows_.close(w); break;
    case HitKind::CONFIRM: confirm(); break;
    default: break;
    }
}

void ApplicationForm::confirm()
{
    const WindowId w = windows_.find(WinKind::APPLY);
    const int n = faults_.count_confirm();
    if (faults_.strikes(FaultKind::APPLY_STAYS_OPEN, n)) {
        return;
    }
    const Fault* risk = faults_.find(FaultKind::RISK_AFTER_CONFIRM, n);
    if (risk != nullptr && !risk->sent) {
        prompt_.show(w, scenario_.risk_text);
        return;
    }
    journal_.record({phone_, verify_.text, remark_.text, chips_, utils::format_datetime(desktop_.clock().now())});
    timers_.later(scenario_.delays.close_after_confirm, [this, w, risk](SimDesktop&) {
        if (desktop_.is_window(w)) {
            windows_.close(w);
        }
        if (risk != nullptr) {
            const WindowId add = windows_.find(WinKind::ADD);
            prompt_.show(add != 0 ? add : windows_.main(), scenario_.risk_text);
        }
    });
}

std::vector<Item> ApplicationForm::layout(int W, int H) const
{
    std::vector<Item> out;
    out.push_back(fill({0, 0, W, H}, WHITE));
    out.push_back(area({0, 0, W - 40, 36}, {HitKind::TITLE_BAR, 0}));
    out.push_back(text(20, 10, APPLY_TITLE, 14, TEXT_MAIN));
    out.push_back(shape(Item::Op::GLYPH_CLOSE, {W - 40, 0, W, 36}, GLYPH, {}, {HitKind::CLOSE, 0}));

    out.push_back(text(20, 50, "验证消息", 13, TEXT_GREY));
    const Rect verify{20, 74, W - 20, 154};
    out.push_back(bordered(verify, BOX_BORDER, WHITE, {HitKind::BOX, static_cast<int>(BoxId::VERIFY)}));
    int ly = verify.top + 8;
    for (const auto& l : wrap(verify_.text, 14, verify.width() - 20)) {
        if (!l.empty()) {
            out.push_back(text(30, ly, l, 14, TEXT_MAIN, false,
                               {verify.left + 1, verify.top + 1, verify.right - 1, verify.bottom - 1}));
        }
        ly += 22;
    }

    out.push_back(text(20, 168, scenario_.wording == "4x" ? "修改备注" : "备注", 13, TEXT_GREY));
    const Rect remark{20, 192, W - 20, 228};
    out.push_back(bordered(remark, BOX_BORDER, WHITE, {HitKind::BOX, static_cast<int>(BoxId::REMARK)}));
    if (!remark_.text.empty()) {
        out.push_back(text(30, 200, remark_.text, 14, TEXT_MAIN, false, {21, 193, W - 21, 227}));
    }

    out.push_back(text(20, 242, "标签", 13, TEXT_GREY));
    const Rect tag{20, TAG_BOX_TOP, W - 20, TAG_BOX_BOTTOM};
    out.push_back(bordered(tag, BOX_BORDER, WHITE, {HitKind::BOX, static_cast<int>(BoxId::TAG)}));
    int x = 28;
    const Rect tag_clip{21, TAG_BOX_TOP + 1, W - 21, TAG_BOX_BOTTOM - 1};
    for (const auto& chip : chips_) {
        const int w = text_width(chip, 13) + 16;
        out.push_back(round({x, TAG_BOX_TOP + 6, x + w, TAG_BOX_BOTTOM - 6}, {0xE8, 0xF7, 0xEE}, 4));
        out.push_back(text(x + 8, TAG_BOX_TOP + 8, chip, 13, GREEN, false, tag_clip));
        x += w + 6;
    }
    if (!tag_.text.empty()) {
        out.push_back(text(x + 2, TAG_BOX_TOP + 7, tag_.text, 14, TEXT_MAIN, false, tag_clip));
    } else if (chips_.empty()) {
        out.push_back(text(30, TAG_BOX_TOP + 7, TAG_PLACEHOLDER, 14, PLACEHOLDER, false, tag_clip));
    }

    out.push_back(text(20, 318, "朋友权限", 13, TEXT_GREY));
    const char* const options[] = {"聊天、朋友圈、微信运动等", "仅聊天"};
    for (int i = 0; i < 2; ++i) {
        const int y = 344 + i * 32;
        out.push_back(area({20, y, W - 20, y + 28}, {HitKind::PERMISSION, i}));
        Item radio = shape(Item::Op::RADIO, {22, y + 6, 38, y + 22}, permission_ == i ? GREEN : PLACEHOLDER);
        radio.bold = permission_ == i;
        out.push_back(radio);
        out.push_back(text(46, y + 4, options[i], 14, TEXT_MAIN));
    }

    button(out, {W / 2 - 108, H - 60, W / 2 - 12, H - 28}, "取消", false, {HitKind::CANCEL, 0});
    button(out, {W / 2 + 12, H - 60, W / 2 + 108, H - 28}, "确定", true, {HitKind::CONFIRM, 0});
    return out;
}

}  // namespace nivora::sim::wechat
