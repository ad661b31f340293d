#include "sim/sim_ocr.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace nivora::wechat {

using platform::Image;
using platform::Rect;

namespace {

// Lines whose tops differ by less than this count as one line, as the product
// engine orders them.
constexpr int SAME_LINE_PIXELS = 10;

void sort_reading_order(std::vector<OcrItem>& items)
{
    std::stable_sort(items.begin(), items.end(), [](const OcrItem& a, const OcrItem& b) {
        return a.box[0].y != b.box[0].y ? a.box[0].y < b.box[0].y : a.box[0].x < b.box[0].x;
    });
    for (std::size_t i = 0; i + 1 < items.size(); ++i) {
        for (std::size_t j = i + 1; j > 0; --j) {
            const OcrItem& upper = items[j - 1];
            const OcrItem& lower = items[j];
            if (std::abs(lower.box[0].y - upper.box[0].y) < SAME_LINE_PIXELS && lower.box[0].x < upper.box[0].x) {
                std::swap(items[j - 1], items[j]);
            } else {
                break;
            }
        }
    }
}

}  // namespace

SimOcr::SimOcr(platform::sim::SimDesktop& desktop, platform::sim::wechat::WeChatClient& client)
    : desktop_(desktop), client_(client)
{
}

std::optional<Rect> SimOcr::source_of(const Image& image)
{
    if (image.empty()) {
        return std::nullopt;
    }
    std::lock_guard lock(desktop_.mutex());
    std::vector<Rect> candidates;
    for (const auto w : desktop_.top_windows()) {
        if (const auto r = desktop_.window_rect(w)) {
            candidates.push_back(*r);
        }
    }
    candidates.push_back(desktop_.virtual_screen());
    for (const Rect& r : candidates) {
        if (r.width() == image.width && r.height() == image.height && desktop_.capture(r).rgb == image.rgb) {
            return r;
        }
    }
    return std::nullopt;
}

std::vector<OcrItem> SimOcr::read(const Image& image)
{
    const auto rect = source_of(image);
    return rect ? read_rect(*rect) : std::vector<OcrItem>{};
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

}  // namespace nivora::wechat
