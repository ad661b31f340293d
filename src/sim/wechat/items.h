#pragma once

#include "sim/wechat/elements.h"

#include <string>
#include <vector>

// Building blocks of the windows' layouts, in logical pixels.
namespace nivora::sim::wechat::items {

Item fill(Rect r, Rgb c);
// A place a click can hit, drawn as nothing.
Item area(Rect r, Hit hit);
Item round(Rect r, Rgb c, int radius, Hit hit = {});
Item bordered(Rect r, Rgb border, Rgb inside, Hit hit = {});
Item text(int x, int y, std::string s, int px, Rgb c, bool bold = false, Rect clip = {});
Item shape(Item::Op op, Rect r, Rgb c, std::string name = {}, Hit hit = {});
int text_width(const std::string& s, int px);
// A text centred in r horizontally, its line centred vertically.
Item centred_text(Rect r, std::string s, int px, Rgb c, bool bold = false);
// A button: its face and its centred label; returns the label.
Item button(std::vector<Item>& out, Rect r, const std::string& label, bool primary, Hit hit);
// Lines of text cut to fit a width.
std::vector<std::string> wrap(const std::string& s, int px, int width);

}  // namespace nivora::sim::wechat::items
