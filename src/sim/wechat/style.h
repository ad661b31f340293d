#pragma once

#include "sim/desktop_types.h"

#include <cmath>

// The simulated client's colours and geometry, in logical pixels (100 %).
namespace nivora::sim::wechat {

inline constexpr Rgb GREEN{0x07, 0xC1, 0x60};
inline constexpr Rgb WHITE{0xFF, 0xFF, 0xFF};
inline constexpr Rgb TEXT_MAIN{0x19, 0x19, 0x19};
inline constexpr Rgb TEXT_GREY{0x88, 0x88, 0x88};
inline constexpr Rgb PLACEHOLDER{0xB2, 0xB2, 0xB2};
inline constexpr Rgb RAIL{0x2E, 0x2E, 0x2E};
inline constexpr Rgb RAIL_IDLE{0x97, 0x97, 0x97};
inline constexpr Rgb LIST_BG{0xF7, 0xF7, 0xF7};
inline constexpr Rgb CHAT_BG{0xF5, 0xF5, 0xF5};
inline constexpr Rgb SEARCH_BG{0xE2, 0xE2, 0xE2};
inline constexpr Rgb SELECTED_ROW{0xDE, 0xDE, 0xDE};
inline constexpr Rgb DIVIDER{0xD6, 0xD6, 0xD6};
inline constexpr Rgb LINE{0xE7, 0xE7, 0xE7};
inline constexpr Rgb BOX_BORDER{0xE0, 0xE0, 0xE0};
inline constexpr Rgb FIELD_BG{0xF2, 0xF2, 0xF2};
inline constexpr Rgb BUBBLE{0x95, 0xEC, 0x69};
inline constexpr Rgb PLUS_GREY{0x58, 0x58, 0x58};  // the glyph colour measured on the real client
inline constexpr Rgb FAINT{0xD4, 0xD4, 0xD4};
inline constexpr Rgb GLYPH{0x55, 0x55, 0x55};
inline constexpr Rgb OVERLAY_DIM{0x4C, 0x4C, 0x4C};  // a modal overlay's dimmed ground

// Main window.
inline constexpr int RAIL_W = 66;
inline constexpr int LIST_R = 316;
inline constexpr int HEADER_H = 61;
inline constexpr Rect MAIN_SEARCH_BOX{78, 18, 266, 44};
inline constexpr Rect PLUS_BOX{272, 18, 298, 44};
inline constexpr int CHAT_ROW_H = 64;
inline constexpr int MAIN_W = 960;
inline constexpr int MAIN_H = 680;

inline constexpr int ADD_W = 400;
inline constexpr int APPLY_W = 400;
inline constexpr int APPLY_H = 600;
inline constexpr int TAG_BOX_TOP = 266;
inline constexpr int TAG_BOX_BOTTOM = 302;
inline constexpr int DROP_ROW_H = 36;
inline constexpr int DROP_ROWS_SHOWN = 5;
inline constexpr int MENU_W = 140;
inline constexpr int MENU_ROW_H = 40;
inline constexpr int PROMPT_W = 320;
inline constexpr int PROMPT_H = 150;

// Logical pixels to physical ones at the scale.
inline int scaled(double logical, double scale) { return static_cast<int>(std::lround(logical * scale)); }

}  // namespace nivora::sim::wechat
