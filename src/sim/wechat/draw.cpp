#include "sim/wechat/draw.h"

#include "sim/wechat/style.h"
#include "utils/text.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace nivora::sim::wechat {

namespace {

// The "+" button's square: its own colour when the item has one.
Rgb button_face(const Item& it) { return it.color2 == Rgb{} ? SEARCH_BG : it.color2; }

bool is_grey(Rgb c)
{
    constexpr int GREY_SPREAD = 8;
    return std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}) <= GREY_SPREAD;
}

}  // namespace

Rgb dark_colour(Rgb c)
{
    // The icon rail is dark in both themes.
    if (!is_grey(c) || c == RAIL || c == RAIL_IDLE) {
        return c;
    }
    const auto flip = [](std::uint8_t v) {
        return static_cast<std::uint8_t>(std::clamp(static_cast<int>(std::lround(250 - 0.9 * v)), 0, 255));
    };
    return {flip(c.r), flip(c.g), flip(c.b)};
}

std::vector<Item> dark_items(std::vector<Item> items)
{
    for (Item& it : items) {
        if (it.op == Item::Op::PLUS || it.op == Item::Op::FAINT_PLUS) {
            it.color2 = button_face(it);
        }
        // White text stands on a coloured button and stays white.
        if (!(it.op == Item::Op::TEXT && it.color == WHITE)) {
            it.color = dark_colour(it.color);
        }
        it.color2 = dark_colour(it.color2);
    }
    return items;
}

void draw_items(Image& canvas, const std::vector<Item>& items, double s)
{
    const auto px = [s](double logical) { return scaled(logical, s); };
    const auto sr = [&px](const Rect& r) { return Rect{px(r.left), px(r.top), px(r.right), px(r.bottom)}; };
    Font& font = shared_font();
    for (const Item& it : items) {
        const Rect r = sr(it.r);
        const double cx = (r.left + r.right) / 2.0;
        const double cy = (r.top + r.bottom) / 2.0;
        switch (it.op) {
        case Item::Op::AREA: break;
        case Item::Op::FILL: canvas.fill(r, it.color); break;
        case Item::Op::ROUND: fill_round_rect(canvas, r, px(it.radius), it.color); break;
        case Item::Op::BOX:
            canvas.fill(r, it.color2);
            stroke_rect(canvas, r, it.color, std::max(1, px(1)));
            break;
        case Item::Op::TEXT: {
            const Rect clip = sr(it.clip);
            font.draw(canvas, r.left, r.top, it.text, px(it.px), it.color, it.bold, it.clip.empty() ? nullptr : &clip);
            break;
        }
        case Item::Op::PLUS: {
            // The button's grey square with the glyph: a ring and a cross whose
            // anti-aliased strokes stay solid enough to join through their
            // edges at 100 %, as the client's glyph does.
            fill_round_rect(canvas, r, px(4), button_face(it));
            const double stroke = 1.6 * s;
            ring(canvas, cx, cy, 9 * s, stroke, it.color);
            line(canvas, cx - 4.5 * s, cy, cx + 4.5 * s, cy, stroke, it.color);
            line(canvas, cx, cy - 4.5 * s, cx, cy + 4.5 * s, stroke, it.color);
            break;
        }
        case Item::Op::FAINT_PLUS:
            fill_round_rect(canvas, r, px(4), button_face(it));
            line(canvas, cx - 4 * s, cy, cx + 4 * s, cy, 0.8 * s, it.color);
            line(canvas, cx, cy - 4 * s, cx, cy + 4 * s, 0.8 * s, it.color);
            break;
        case Item::Op::AVATAR: {
            std::size_t h = std::hash<std::string>{}(it.text);
            const Rgb c = it.color == Rgb{} ? Rgb{static_cast<std::uint8_t>(0x50 + h % 0x60),
                                                  static_cast<std::uint8_t>(0x80 + (h >> 8) % 0x50),
                                                  static_cast<std::uint8_t>(0x90 + (h >> 16) % 0x50)}
                                            : it.color;
            fill_round_rect(canvas, r, px(4), c);
            disc(canvas, cx, cy - r.height() * 0.12, r.height() * 0.18, {0xF0, 0xF0, 0xF0});
            break;
        }
        case Item::Op::CHECK:
            line(canvas, r.left, cy, r.left + r.width() * 0.4, r.bottom - 2 * s, 2 * s, it.color);
            line(canvas, r.left + r.width() * 0.4, r.bottom - 2 * s, r.right, r.top + 1 * s, 2 * s, it.color);
            break;
        case Item::Op::GLYPH_MIN: line(canvas, cx - 5 * s, cy, cx + 5 * s, cy, 1 * s, it.color); break;
        case Item::Op::GLYPH_CLOSE:
            line(canvas, cx - 5 * s, cy - 5 * s, cx + 5 * s, cy + 5 * s, 1 * s, it.color);
            line(canvas, cx - 5 * s, cy + 5 * s, cx + 5 * s, cy - 5 * s, 1 * s, it.color);
            break;
        case Item::Op::RADIO:
            ring(canvas, cx, cy, 7 * s, 1.2 * s, it.color);
            if (it.bold) {
                disc(canvas, cx, cy, 3.5 * s, it.color);
            }
            break;
        case Item::Op::ICON:
            if (it.text == "search") {
                ring(canvas, cx - 1.5 * s, cy - 1.5 * s, 4.5 * s, 1.4 * s, it.color);
                line(canvas, cx + 2 * s, cy + 2 * s, cx + 6 * s, cy + 6 * s, 1.4 * s, it.color);
            } else if (it.text == "chat") {
                stroke_round_rect(canvas,
                                  {px(it.r.left + 9), px(it.r.top + 10), px(it.r.right - 9), px(it.r.bottom - 13)},
                                  px(6), it.color, std::max(1, px(2)));
                line(canvas, cx - 6 * s, cy + 6 * s, cx - 9 * s, cy + 11 * s, 2 * s, it.color);
            } else if (it.text == "contacts") {
                ring(canvas, cx, cy - 5 * s, 5 * s, 2 * s, it.color);
                ring(canvas, cx, cy + 12 * s, 10 * s, 2 * s, RAIL);
                line(canvas, cx - 9 * s, cy + 9 * s, cx + 9 * s, cy + 9 * s, 2 * s, it.color);
            } else if (it.text == "favorites") {
                stroke_round_rect(canvas,
                                  {px(it.r.left + 10), px(it.r.top + 10), px(it.r.right - 10), px(it.r.bottom - 10)},
                                  px(3), it.color, std::max(1, px(2)));
                line(canvas, cx - 4 * s, cy, cx + 4 * s, cy, 2 * s, it.color);
            } else if (it.text == "files") {
                stroke_rect(canvas, {px(it.r.left + 10), px(it.r.top + 12), px(it.r.right - 10), px(it.r.bottom - 10)},
                            it.color, std::max(1, px(2)));
            } else if (it.text == "moments") {
                ring(canvas, cx, cy, 9 * s, 2 * s, it.color);
                disc(canvas, cx, cy, 3 * s, it.color);
            } else if (it.text == "settings") {
                for (int i = -1; i <= 1; ++i) {
                    line(canvas, cx - 8 * s, cy + i * 6 * s, cx + 8 * s, cy + i * 6 * s, 2 * s, it.color);
                }
            } else if (it.text == "emoji") {
                ring(canvas, cx, cy, 8 * s, 1.3 * s, it.color);
                disc(canvas, cx - 3 * s, cy - 2 * s, 1.2 * s, it.color);
                disc(canvas, cx + 3 * s, cy - 2 * s, 1.2 * s, it.color);
            } else if (it.text == "logo") {
                disc(canvas, cx - 8 * s, cy - 4 * s, 22 * s, it.color);
                disc(canvas, cx + 14 * s, cy + 10 * s, 17 * s, it.color);
            }
            break;
        }
    }
}

std::vector<DrawnText> texts_of(const std::vector<Item>& items, double s, Point origin)
{
    const auto px = [s](double logical) { return scaled(logical, s); };
    std::vector<DrawnText> out;
    Font& font = shared_font();
    for (const Item& it : items) {
        if (it.op != Item::Op::TEXT || utils::trim(it.text).empty()) {
            continue;
        }
        const int size = px(it.px);
        Rect r{px(it.r.left), px(it.r.top), 0, 0};
        r.right = r.left + font.width(it.text, size);
        r.bottom = r.top + Font::line_height(size);
        std::string shown = it.text;
        if (!it.clip.empty()) {
            const Rect clip{px(it.clip.left), px(it.clip.top), px(it.clip.right), px(it.clip.bottom)};
            // Only the characters that fit inside the clip are on screen.
            if (r.right > clip.right) {
                auto cps = utils::code_points(shown);
                while (!cps.empty() && r.left + font.width(utils::to_utf8(cps), size) > clip.right) {
                    cps.pop_back();
                }
                shown = utils::to_utf8(cps);
                r.right = r.left + font.width(shown, size);
            }
            r = intersect(r, clip);
            if (r.empty() || utils::trim(shown).empty()) {
                continue;
            }
        }
        r = {r.left + origin.x, r.top + origin.y, r.right + origin.x, r.bottom + origin.y};
        out.push_back({shown, r});
    }
    return out;
}

}  // namespace nivora::sim::wechat
