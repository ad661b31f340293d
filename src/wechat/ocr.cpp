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

std::string ocr_failure_text(OcrFailure failure, std::string_view detail)
{
    const std::string d(detail);
    switch (failure) {
    case OcrFailure::not_built: return "这个版本不含文字识别引擎";
    case OcrFailure::runtime_missing: return "找不到文字识别引擎：" + d + "，请重新安装本程序";
    case OcrFailure::cpp_runtime_missing:
        return "文字识别引擎缺少 Microsoft C++ 运行库（" + d +
               "）：请安装「Microsoft Visual C++ 2015-2022 运行库 (x64)」（微软官网的 vc_redist.x64.exe），"
               "然后重新打开本程序";
    case OcrFailure::runtime_unusable: return "文字识别引擎加载不了（" + d + "），请重新安装本程序";
    case OcrFailure::model_missing: return "找不到文字识别模型：" + d;
    case OcrFailure::model_broken: return "文字识别模型加载不了：" + d;
    case OcrFailure::read_failed: return "文字识别出错：" + d;
    }
    return "文字识别出错：" + d;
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
