#pragma once

#include <optional>
#include <utility>

namespace nivora::platform {
class Desktop;
}

// Where the main window opens and how big: the width is fixed, the height
// adapts to the work area at the screen's scale.
namespace nivora::ui {

inline constexpr int WANT_W = 660;
inline constexpr int WANT_H = 860;
inline constexpr int MIN_H = 600;
inline constexpr int FIT_MARGIN = 8;
inline constexpr int FRAME_W = 16;  // left and right frame together, at scale 1
inline constexpr int FRAME_H = 39;  // caption, top and bottom frame together, at scale 1
inline constexpr int WORK_W_FALLBACK = 1920;
inline constexpr int WORK_H_FALLBACK = 1040;

// Logical width and height, physical position of the outer frame.
struct Fit {
    int width = 0;
    int height = 0;
    int x = 0;
    int y = 0;
    friend bool operator==(const Fit&, const Fit&) = default;
};

// Rounds to the nearest whole number, halves to the even neighbour.
int round_even(double value);

Fit fit_window(int work_w, int work_h, double scale, int want_w = WANT_W, int want_h = WANT_H, int min_h = MIN_H,
               std::optional<int> frame_w = std::nullopt, std::optional<int> frame_h = std::nullopt,
               int margin = FIT_MARGIN);

// Pixels the outer frame adds horizontally and vertically, asked of the system
// at the scale's DPI; 16 and 39 times the scale when it cannot tell.
std::pair<int, int> frame_overhead(platform::Desktop* desktop, double scale);

// Width and height of the primary screen's work area in pixels; 1920 x 1040
// when it cannot be read.
std::pair<int, int> work_area(platform::Desktop* desktop);

// The wrap-free height cap of a dialog: at least 240, at most what the work
// area leaves under the margin at scale s.
int dialog_height(int h, double scale, int work_h, int margin = 80);

}  // namespace nivora::ui
