#include "sim/sim_ocr.h"

#include "wechat/vision.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace nivora::sim {

using nivora::wechat::make_item;
using nivora::wechat::OcrItem;
using nivora::wechat::PointF;
using nivora::wechat::reading_tiles;
using nivora::wechat::sort_reading_order;

namespace {

// The product engine's detector sees an image at most this many pixels a
// side. Measured with it on the simulated risk prompt: a 14 px line (19 px
// high) is read in a 2560 px wide capture and lost in a 3840 px wide one, so
// a line under this height once scaled down is not read.
constexpr double DETECTOR_MAX_SIDE = 960;
constexpr double LEGIBLE_LINE_HEIGHT = 6;

bool legible(const OcrItem& item, const Image& image)
{
    const double scale = std::min(1.0, DETECTOR_MAX_SIDE / std::max(image.width, image.height));
    return (item.box[2].y - item.box[0].y) * scale >= LEGIBLE_LINE_HEIGHT;
}

}  // namespace

SimOcr::SimOcr(SimDesktop& desktop, wechat::WeChatClient& client) : desktop_(desktop), client_(client) {}

std::optional<Rect> SimOcr::source_of(const Image& image)
{
    if (image.empty()) {
        return std::nullopt;
    }
    std::lock_guard lock(desktop_.mutex());
    std::vector<Rect> candidates;
    const auto add_with_tiles = [&candidates](const Rect& r) {
        candidates.push_back(r);
        if (const auto tiles = reading_tiles(r); tiles.size() > 1) {
            candidates.insert(candidates.end(), tiles.begin(), tiles.end());
        }
    };
    for (const auto w : desktop_.top_windows()) {
        if (const auto r = desktop_.window_rect(w)) {
            add_with_tiles(*r);
        }
    }
    add_with_tiles(desktop_.virtual_screen());
    // One row first: composing a whole large capture for every candidate of
    // the same size makes a tiled read slow.
    const auto row_matches = [&](const Rect& r) {
        const int y = image.height / 2;
        const auto row_bytes = static_cast<std::ptrdiff_t>(image.width) * 3;
        const auto start = image.rgb.begin() + static_cast<std::ptrdiff_t>(y) * row_bytes;
        const Image row = desktop_.capture({r.left, r.top + y, r.right, r.top + y + 1});
        return std::equal(row.rgb.begin(), row.rgb.end(), start, start + row_bytes);
    };
    for (const Rect& r : candidates) {
        if (r.width() == image.width && r.height() == image.height && row_matches(r) &&
            desktop_.capture(r).rgb == image.rgb) {
            return r;
        }
    }
    return std::nullopt;
}

std::vector<OcrItem> SimOcr::read(const Image& image)
{
    const auto rect = source_of(image);
    if (!rect) {
        return {};
    }
    std::vector<OcrItem> items = read_rect(*rect);
    std::erase_if(items, [&image](const OcrItem& item) { return !legible(item, image); });
    return items;
}

std::vector<OcrItem> SimOcr::read_rect(const Rect& rect)
{
    std::vector<OcrItem> items;
    for (const auto& t : client_.visible_texts(rect)) {
        const double l = t.rect.left - rect.left;
        const double top = t.rect.top - rect.top;
        const double r = t.rect.right - rect.left;
        const double b = t.rect.bottom - rect.top;
        OcrItem item = make_item({PointF{l, top}, PointF{r, top}, PointF{r, b}, PointF{l, b}}, t.text, 1.0);
        if (!item.text.empty()) {
            items.push_back(std::move(item));
        }
    }
    sort_reading_order(items);
    return items;
}

}  // namespace nivora::sim
