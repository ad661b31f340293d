#pragma once

#include "sim/wechat/elements.h"
#include "sim/wechat/paint.h"

#include <vector>

// From a window's layout to what the screen shows: its pixels, and its texts
// with their boxes, both at the display scale.
namespace nivora::sim::wechat {

void draw_items(Image& canvas, const std::vector<Item>& items, double scale);

// The dark theme: greys turn over (white ground to near black, dark text to
// light), as measured on the real client in dark mode (its "+" glyph 171 on
// 47 where the light one is 88 on 226); colours stay.
Rgb dark_colour(Rgb c);
std::vector<Item> dark_items(std::vector<Item> items);
// The texts as drawn, cut to their clips, offset by the window's origin on the screen.
std::vector<DrawnText> texts_of(const std::vector<Item>& items, double scale, Point origin);

}  // namespace nivora::sim::wechat
