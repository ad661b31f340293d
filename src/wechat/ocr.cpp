#include "wechat/ocr.h"

#include "platform/os/process.h"
#include "utils/paths.h"
#include "utils/text.h"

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

std::filesystem::path default_model_dir()
{
    if (const auto dir = platform::environment_variable("NIVORA_OCR_MODELS"); dir && !dir->empty()) {
        return utils::to_path(*dir);
    }
    return utils::asset_path("ocr");
}

namespace {

std::mutex engine_lock;
std::unique_ptr<OcrEngine> engine;

}  // namespace

OcrEngine& ocr_engine()
{
    std::lock_guard guard(engine_lock);
    if (!engine) {
        engine = make_ppocr_engine();
    }
    return *engine;
}

void set_ocr_engine(std::unique_ptr<OcrEngine> e)
{
    std::lock_guard guard(engine_lock);
    engine = std::move(e);
}

}  // namespace nivora::wechat
