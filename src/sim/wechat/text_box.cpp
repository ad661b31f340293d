#include "sim/wechat/text_box.h"

#include "utils/text.h"

#include <algorithm>

namespace nivora::sim::wechat {

bool type_char(TextBox& box, char32_t c)
{
    if (c < 0x20 || c == 0x7F) {
        return false;
    }
    if (box.all_selected) {
        box.text.clear();
        box.all_selected = false;
    }
    box.text += utils::to_utf8(c);
    return true;
}

KeyEffect press_key(TextBox& box, Key k)
{
    switch (k) {
    case Key::SELECT_ALL: box.all_selected = !box.text.empty(); return KeyEffect::NONE;
    case Key::PASTE: return KeyEffect::PASTE;
    case Key::DEL:
        // The caret sits at the end: Delete removes only a selection.
        if (box.all_selected) {
            box.text.clear();
        }
        break;
    case Key::BACKSPACE: box.text = box.all_selected ? std::string() : drop_last(box.text); break;
    case Key::ENTER: box.all_selected = false; return KeyEffect::ENTER;
    }
    box.all_selected = false;
    return KeyEffect::EDITED;
}

void insert_text(TextBox& box, const std::string& text)
{
    if (box.all_selected) {
        box.text.clear();
        box.all_selected = false;
    }
    box.text += text;
}

std::string drop_last(const std::string& s)
{
    auto cps = utils::code_points(s);
    if (!cps.empty()) {
        cps.pop_back();
    }
    return utils::to_utf8(cps);
}

bool contains(const std::vector<std::string>& v, const std::string& s)
{
    return std::find(v.begin(), v.end(), s) != v.end();
}

const char* field_name(BoxId b)
{
    switch (b) {
    case BoxId::MAIN_SEARCH: return "main_search";
    case BoxId::CHAT_INPUT: return "chat";
    case BoxId::ADD_SEARCH: return "search";
    case BoxId::VERIFY: return "verify";
    case BoxId::REMARK: return "remark";
    case BoxId::TAG: return "tag";
    case BoxId::NONE: break;
    }
    return "";
}

const char* key_name(Key k)
{
    switch (k) {
    case Key::SELECT_ALL: return "Ctrl+A";
    case Key::PASTE: return "Ctrl+V";
    case Key::DEL: return "Delete";
    case Key::BACKSPACE: return "Backspace";
    case Key::ENTER: return "Enter";
    }
    return "?";
}

}  // namespace nivora::sim::wechat
