#pragma once

#include "platform/desktop.h"

#include <array>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Reading text from screen images. The engine is the program's most costly
// part: every look at a window reads it, so the product engine remembers what
// it read by pixel content and answers a repeated capture at once.
namespace nivora::wechat {

struct PointF {
    double x = 0;
    double y = 0;
    friend bool operator==(const PointF&, const PointF&) = default;
};

// One recognised line of text, in pixels of the image that was read.
struct OcrItem {
    std::string text;  // trimmed; inner spaces remain
    double score = 0;  // the engine's confidence; recorded, never decided on
    std::array<PointF, 4> box;
    int cx = 0;  // mean of the four corners, truncated
    int cy = 0;
    bool tag_create_row = false;  // set by the locator on the tag list's create row
    friend bool operator==(const OcrItem&, const OcrItem&) = default;
};

// An item from the engine's triple: trims the text and computes the centre.
OcrItem make_item(const std::array<PointF, 4>& box, std::string_view text, double score);

// Top to bottom, and left to right within a line (tops less than 10 pixels
// apart), as the product engine orders one read.
void sort_reading_order(std::vector<OcrItem>& items);

// What kept the OCR engine from reading.
enum class OcrFailure {
    not_built,            // this build has no engine
    runtime_missing,      // ONNX Runtime's library is not beside the program
    cpp_runtime_missing,  // the Microsoft C++ runtime that library needs is not installed
    runtime_unusable,     // the library is there but does not load or is too old
    model_missing,        // a model file or the dictionary is not there
    model_broken,         // a model does not load
    read_failed,          // the models failed on an image
};

// The user's text for a failure; `detail` names the file, the missing
// libraries or the engine's own message.
std::string ocr_failure_text(OcrFailure failure, std::string_view detail);

// A failure of the OCR engine itself; what() is the text shown to users.
class OcrError : public std::runtime_error {
public:
    OcrError(OcrFailure failure, std::string detail)
        : std::runtime_error(ocr_failure_text(failure, detail)), failure_(failure), detail_(std::move(detail))
    {
    }
    OcrFailure failure() const { return failure_; }
    const std::string& detail() const { return detail_; }

private:
    OcrFailure failure_;
    std::string detail_;
};

class OcrEngine {
public:
    virtual ~OcrEngine() = default;
    // The text lines of an image in reading order; an image without text, or
    // an empty one, gives an empty list. Never crashes on odd images.
    virtual std::vector<OcrItem> read(const platform::Image& image) = 0;
};

struct PpOcrOptions {
    // Folder with det.onnx, rec.onnx and keys.txt; empty: the
    // NIVORA_OCR_MODELS variable, else the "ocr" assets beside the program.
    std::filesystem::path model_dir;
    // Threads ONNX Runtime uses inside one model run. One by default: on a
    // busy machine a second one costs more CPU than the time it saves.
    int threads = 1;
    // Remember results by pixel content; off only to measure the plain pipeline.
    bool memoize = true;
};

// The folder the product engine loads from when none is given.
std::filesystem::path default_model_dir();

// PP-OCRv4 mobile on ONNX Runtime, whose library is loaded from beside the
// program. Throws OcrError when the library or the models are missing or do
// not load. Not thread-safe: one reader at a time.
std::unique_ptr<OcrEngine> make_ppocr_engine(const PpOcrOptions& options = {});

// An engine made at its first read and kept: loading the models is slow.
// While it cannot be made (no models, a build without the engine), every read
// tries again and throws the OcrError, so the missing engine is reported
// where the screen is read. Reads take turns, so one engine can serve the
// batch's worker and the window's self-check.
class LazyOcrEngine final : public OcrEngine {
public:
    using Maker = std::function<std::unique_ptr<OcrEngine>()>;
    // By default the product engine with its default options.
    explicit LazyOcrEngine(Maker make = {});

    std::vector<OcrItem> read(const platform::Image& image) override;

private:
    Maker make_;
    std::mutex mutex_;
    std::unique_ptr<OcrEngine> engine_;
};

}  // namespace nivora::wechat
