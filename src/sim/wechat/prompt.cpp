#include "sim/wechat/prompt.h"

#include "sim/wechat/items.h"
#include "sim/wechat/style.h"

namespace nivora::sim::wechat {

using namespace items;

void RiskPrompt::show(WindowId over, const std::string& message)
{
    if (const WindowId old = windows_.find(WinKind::PROMPT)) {
        windows_.close(old);
    }
    text_ = message;
    const Rect rect = monitors_.empty() ? windows_.centred_over(over, PROMPT_W, PROMPT_H) : monitor_of(over);
    windows_.open(WinKind::PROMPT, "", rect, false, over);
}

Rect RiskPrompt::monitor_of(WindowId over) const
{
    if (const auto r = windows_.desktop().restored_rect(over)) {
        const Point middle{(r->left + r->right) / 2, (r->top + r->bottom) / 2};
        for (const Rect& m : monitors_) {
            if (m.contains(middle)) {
                return m;
            }
        }
    }
    return monitors_.front();
}

std::vector<Item> RiskPrompt::layout(int W, int H) const
{
    std::vector<Item> out;
    int left = 0;
    int top = 0;
    if (!monitors_.empty()) {
        out.push_back(fill({0, 0, W, H}, OVERLAY_DIM));
        left = (W - PROMPT_W) / 2;
        top = (H - PROMPT_H) / 2;
    }
    const int right = left + PROMPT_W;
    const int bottom = top + PROMPT_H;
    const int middle = left + PROMPT_W / 2;
    out.push_back(bordered({left, top, right, bottom}, BOX_BORDER, WHITE));
    int y = top + 34;
    for (const auto& l : wrap(text_, 14, PROMPT_W - 48)) {
        out.push_back(centred_text({left, y, right, y + 22}, l, 14, TEXT_MAIN));
        y += 22;
    }
    button(out, {middle - 48, bottom - 52, middle + 48, bottom - 20}, "确定", true, {HitKind::PROMPT_OK, 0});
    return out;
}

}  // namespace nivora::sim::wechat
