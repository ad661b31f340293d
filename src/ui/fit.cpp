#include "ui/fit.h"

#include "platform/desktop.h"

#include <algorithm>
#include <cmath>

namespace nivora::ui {

int round_even(double value) { return static_cast<int>(std::nearbyint(value)); }

Fit fit_window(int work_w, int work_h, double scale, int want_w, int want_h, int min_h, std::optional<int> frame_w,
               std::optional<int> frame_h, int margin)
{
    if (!(scale > 0)) {
        scale = 1.0;
    }
    const int fw = frame_w ? *frame_w : round_even(FRAME_W * scale);
    const int fh = frame_h ? *frame_h : round_even(FRAME_H * scale);
    int h = static_cast<int>(std::floor((work_h - fh - margin) / scale));
    h = std::max(std::min(h, want_h), min_h);
    const int w_px = round_even(want_w * scale);
    const int h_px = round_even(h * scale);
    const int x = std::max(0, static_cast<int>(std::floor((work_w - w_px - fw) / 2.0)));
    const int y = std::max(0, static_cast<int>(std::floor((work_h - h_px - fh) / 2.0)));
    return {want_w, h, x, y};
}

std::pair<int, int> frame_overhead(platform::Desktop* desktop, double scale)
{
    if (!(scale > 0)) {
        scale = 1.0;
    }
    if (desktop != nullptr) {
        if (auto m = desktop->frame_metrics(round_even(96 * scale))) {
            return {2 * (m->size_frame_x + m->padded_border), m->caption + 2 * (m->size_frame_y + m->padded_border)};
        }
    }
    return {round_even(FRAME_W * scale), round_even(FRAME_H * scale)};
}

std::pair<int, int> work_area(platform::Desktop* desktop)
{
    if (desktop != nullptr) {
        if (auto r = desktop->work_area(); r && !r->empty()) {
            return {r->width(), r->height()};
        }
    }
    return {WORK_W_FALLBACK, WORK_H_FALLBACK};
}

int dialog_height(int h, double scale, int work_h, int margin)
{
    if (!(scale > 0) || work_h <= 0) {
        return h;
    }
    const int cap = static_cast<int>(std::floor((work_h - margin) / scale));
    return std::max(240, std::min(h, cap));
}

}  // namespace nivora::ui
