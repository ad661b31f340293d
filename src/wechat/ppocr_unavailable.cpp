// The OCR engine of a build without OpenCV (the mingw-w64 proof build): the
// program runs, and whatever needs to read the screen says why it cannot.
#include "wechat/ocr.h"

namespace nivora::wechat {

std::unique_ptr<OcrEngine> make_ppocr_engine(const PpOcrOptions&)
{
    throw OcrError("这个版本不含文字识别引擎（构建时没有 OpenCV）");
}

}  // namespace nivora::wechat
