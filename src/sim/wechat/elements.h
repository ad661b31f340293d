#pragma once

#include "sim/desktop_types.h"

#include <string>

// What the simulated client's windows are made of: the kinds of windows, the
// boxes that take text, what a click can land on, and the drawing steps a
// window's layout is written in.
namespace nivora::sim::wechat {

inline constexpr const char* IMAGE_PATH = "C:\\Program Files\\Tencent\\Weixin\\Weixin.exe";
inline constexpr const char* MAIN_TITLE = "微信";
inline constexpr const char* ADD_TITLE = "添加朋友";
inline constexpr const char* APPLY_TITLE = "申请添加朋友";
inline constexpr const char* FILE_HELPER = "文件传输助手";
inline constexpr const char* TAG_PLACEHOLDER = "搜索或创建标签…";
inline constexpr const char* CREATE_TAG = "创建新标签";

enum class WinKind { MAIN, AUX, MENU, ADD, APPLY, DROPDOWN, PROMPT };
enum class Page { CHAT, FAVORITES };
enum class BoxId { NONE, MAIN_SEARCH, CHAT_INPUT, ADD_SEARCH, VERIFY, REMARK, TAG };

// What a click lands on.
enum class HitKind {
    NONE,
    TITLE_BAR,
    MINIMIZE,
    CLOSE,
    RAIL_CHAT,
    RAIL_FAVORITES,
    RAIL_OTHER,
    BOX,  // index: BoxId
    PLUS,
    CHAT_ROW,    // index into the chat list
    RESULT_ROW,  // index into the search results
    SEND,
    MENU_ITEM,
    SEARCH_BUTTON,
    ADD_TO_CONTACTS,
    SEND_MESSAGE,
    PERMISSION,
    CANCEL,
    CONFIRM,
    DROP_ROW,
    PROMPT_OK,
};

struct Hit {
    HitKind kind = HitKind::NONE;
    int index = 0;
};

// One drawing step of a window, in logical pixels (100 % scale).
struct Item {
    enum class Op {
        AREA,
        FILL,
        ROUND,
        BOX,
        TEXT,
        PLUS,
        FAINT_PLUS,
        ICON,
        AVATAR,
        CHECK,
        GLYPH_MIN,
        GLYPH_CLOSE,
        RADIO
    };
    Op op = Op::FILL;
    Rect r;  // logical; for TEXT only the top-left corner counts
    Rgb color{};
    Rgb color2{};
    std::string text;
    int px = 14;
    bool bold = false;
    int radius = 0;
    Hit hit;
    Rect clip;  // TEXT: drawn only inside this, when not empty
};

struct TextBox {
    std::string text;
    bool all_selected = false;
};

struct SearchResult {
    std::string section;  // "功能", "联系人", "搜一搜"
    std::string name;
    bool web = false;
};

}  // namespace nivora::sim::wechat
