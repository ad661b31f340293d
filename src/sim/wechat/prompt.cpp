#include "sim/wechat/prompt.h"

#include "sim/wechat/items.h"
#include "sim/wechat/style.h"

namespace nivora::platform::sim::wechat {

using namespace items;

void RiskPrompt::show(WindowId over, const std::string& message)
{
    if (const WindowId old = windows_.find(WinKind::PROMPT)) {
        windows_.close(old);
    }
    text_ = message;
    windows_.open(WinKind::PROMPT, "", windows_.centred_over(over, PROMPT_W, PROMPT_H), false, over);
}

std::vector<Item> RiskPrompt::layout(int W, int H) const
{
    std::vector<Item> out;
    out.push_back(bordered({0, 0, W, H}, BOX_BORDER, WHITE));
    int y = 34;
    for (const auto& l : wrap(text_, 14, W - 48)) {
        out.push_back(centred_text({0, y, W, y + 22}, l, 14, TEXT_MAIN));
        y += 22;
    }
    button(out, {W / 2 - 48, H - 52, W / 2 + 48, H - 20}, "确定", true, {HitKind::PROMPT_OK, 0});
    return out;
}

}  // namespace nivora::platform::sim::wechat
