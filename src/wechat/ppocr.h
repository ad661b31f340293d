#pragma once

#include "wechat/ocr.h"

#include <cstddef>
#include <memory>

namespace nivora::wechat {

// The product engine: PP-OCRv4 mobile (text detector, recognizer, dictionary)
// on ONNX Runtime, the models as they ship.
//
// Pipeline: the image is scaled to at most 960 pixels a side and padded to
// multiples of 64; DB post-processing turns the detector's probability map
// into boxes; each line is cut out, scaled to height 48 and padded to the next
// fixed recognizer width; a greedy CTC decode of the recognizer's
// probabilities gives the text, normalised with NFKC.
//
// Reading the same pixels always gives the same text, so results are kept by
// content: a whole capture seen before, and each line crop seen before, are
// answered from memory. The answers are exactly those of the plain pipeline.
class PpOcrEngine : public OcrEngine {
public:
    explicit PpOcrEngine(const PpOcrOptions& options);
    ~PpOcrEngine() override;
    PpOcrEngine(const PpOcrEngine&) = delete;
    PpOcrEngine& operator=(const PpOcrEngine&) = delete;

    std::vector<OcrItem> read(const platform::Image& image) override;

    // Forgets every remembered result (the models stay loaded).
    void clear_memo();

    struct Stats {
        std::size_t image_hits = 0;
        std::size_t line_hits = 0;
        std::size_t lines_recognised = 0;
        std::size_t detections = 0;
    };
    Stats stats() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace nivora::wechat
