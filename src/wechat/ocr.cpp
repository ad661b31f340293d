#include "wechat/ocr.h"

#include "platform/os/process.h"
#include "utils/paths.h"
#include "utils/text.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>

namespace nivora::wechat {

OcrItem make_item(const std::array<PointF, 4>& box, std::string_view text, double score)
{
    OcrItem item;
    item.text = utils::trim(text);
    item.score = score;
    item.box = box;
    double sx = 0;
    double sy = 0;
    for (const auto& p : box) {
        sx += p.x;
        sy += p.y;
    }
    item.cx = static_cast<int>(std::trunc(sx / 4));
    item.cy = static_cast<int>(std::trunc(sy / 4));
    return item;
}

void sort_reading_order(std::vector<OcrItem>& items)
{
    constexpr double SAME_LINE = 10;
    std::stable_sort(items.begin(), items.end(), [](const OcrItem& a, const OcrItem& b) {
        return a.box[0].y != b.box[0].y ? a.box[0].y < b.box[0].y : a.box[0].x < b.box[0].x;
    });
    for (std::size_t i = 1; i < items.size(); ++i) {
        for (std::size_t j = i; j > 0; --j) {
            const OcrItem& upper = items[j - 1];
            const OcrItem& lower = items[j];
            if (std::abs(lower.box[0].y - upper.box[0].y) < SAME_LINE && lower.box[0].x < upper.box[0].x) {
                std::swap(items[j - 1], items[j]);
            } else {
                break;
            }
        }
    }
}

std::filesystem::path default_model_dir()
{
    if (const auto dir = platform::environment_variable("NIVORA_OCR_MODELS"); dir && !dir->empty()) {
        return utils::to_path(*dir);
    }
    return utils::asset_path("ocr");
}

LazyOcrEngine::LazyOcrEngine(Maker make) : make_(make ? std::move(make) : Maker([] { return make_ppocr_engine(); })) {}

std::vector<OcrItem> LazyOcrEngine::read(const platform::Image& image)
{
    std::lock_guard guard(mutex_);
    if (!engine_) {
        engine_ = make_();
    }
    return engine_->read(image);
}

}  // namespace nivora::wechat
