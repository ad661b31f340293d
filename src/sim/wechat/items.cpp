#include "sim/wechat/items.h"

#include "sim/wechat/paint.h"
#include "sim/wechat/style.h"
#include "utils/text.h"

namespace nivora::sim::wechat::items {

Item fill(Rect r, Rgb c) { return Item{Item::Op::FILL, r, c}; }

Item area(Rect r, Hit hit)
{
    Item it{Item::Op::AREA, r};
    it.hit = hit;
    return it;
}

Item round(Rect r, Rgb c, int radius, Hit hit)
{
    Item it{Item::Op::ROUND, r, c};
    it.radius = radius;
    it.hit = hit;
    return it;
}

Item bordered(Rect r, Rgb border, Rgb inside, Hit hit)
{
    Item it{Item::Op::BOX, r, border, inside};
    it.hit = hit;
    return it;
}

Item text(int x, int y, std::string s, int px, Rgb c, bool bold, Rect clip)
{
    Item it{Item::Op::TEXT, Rect{x, y, x, y}, c};
    it.clip = clip;
    it.text = std::move(s);
    it.px = px;
    it.bold = bold;
    return it;
}

Item shape(Item::Op op, Rect r, Rgb c, std::string name, Hit hit)
{
    Item it{op, r, c};
    it.text = std::move(name);
    it.hit = hit;
    return it;
}

int text_width(const std::string& s, int px) { return shared_font().width(s, px); }

Item centred_text(Rect r, std::string s, int px, Rgb c, bool bold)
{
    const int w = text_width(s, px);
    const int h = Font::line_height(px);
    return text(r.left + (r.width() - w) / 2, r.top + (r.height() - h) / 2, std::move(s), px, c, bold);
}

Item button(std::vector<Item>& out, Rect r, const std::string& label, bool primary, Hit hit)
{
    out.push_back(round(r, primary ? GREEN : FIELD_BG, 4, hit));
    out.push_back(centred_text(r, label, 14, primary ? WHITE : TEXT_MAIN));
    return out.back();
}

std::vector<std::string> wrap(const std::string& s, int px, int width)
{
    std::vector<std::string> lines;
    std::string current;
    for (char32_t c : utils::code_points(s)) {
        if (c == U'\n') {
            lines.push_back(current);
            current.clear();
            continue;
        }
        const std::string next = current + utils::to_utf8(c);
        if (!current.empty() && text_width(next, px) > width) {
            lines.push_back(current);
            current = utils::to_utf8(c);
        } else {
            current = next;
        }
    }
    lines.push_back(current);
    return lines;
}

}  // namespace nivora::sim::wechat::items
