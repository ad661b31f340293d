#pragma once

// What the test window draws and where, shared by the window and the probe
// that checks it from outside.
namespace nivora::wine_probe {

inline constexpr const wchar_t* TITLE = L"\u5fae\u4fe1";  // 微信

// Client area background and a row of four squares at a known place in it.
inline constexpr unsigned BACKGROUND = 0xF5F5F5;
inline constexpr int SQUARE = 40;
inline constexpr int PATTERN_LEFT = 30;  // client coordinates of the first square
inline constexpr int PATTERN_TOP = 30;
inline constexpr unsigned SQUARE_COLOURS[] = {0xE0203A, 0x07C160, 0x1E6FD9, 0xF2B705};

inline constexpr int R(unsigned rgb) { return static_cast<int>((rgb >> 16) & 0xFF); }
inline constexpr int G(unsigned rgb) { return static_cast<int>((rgb >> 8) & 0xFF); }
inline constexpr int B(unsigned rgb) { return static_cast<int>(rgb & 0xFF); }

}  // namespace nivora::wine_probe
