// The OCR engine of a build without it: the program runs, and whatever needs
// to read the screen says why it cannot.
#include "wechat/ocr.h"

namespace nivora::wechat {

std::unique_ptr<OcrEngine> make_ppocr_engine(const PpOcrOptions&) { throw OcrError(OcrFailure::not_built, ""); }

}  // namespace nivora::wechat
