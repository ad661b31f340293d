#include "wechat/ppocr.h"

#include "utils/paths.h"
#include "utils/text.h"
#include "wechat/onnxruntime_loader.h"
#include "wechat/ort_api.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <list>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace nivora::wechat {

namespace fs = std::filesystem;

namespace {

constexpr int REC_HEIGHT = 48;
constexpr double DET_MAX_SIDE = 960;
// DB post-processing, PaddleOCR's defaults.
constexpr float BIN_THRESHOLD = 0.3f;
constexpr double BOX_THRESHOLD = 0.6;
constexpr double UNCLIP_RATIO = 1.5;
constexpr float MIN_BOX_SIDE = 3;
constexpr std::size_t MAX_CANDIDATES = 1000;
// Lines the recognizer is less sure of than this are noise (icons, borders).
constexpr double MIN_LINE_SCORE = 0.5;
// Boxes whose tops differ by less than this are on one line, read left to right.
constexpr float SAME_LINE_PIXELS = 10;

// Widths a line crop is padded to. The recognizer's attention sees the
// padding, so these are part of what is read: compare a change with
// bench/ocr_study.
constexpr std::array<int, 8> REC_WIDTHS = {96, 128, 160, 224, 320, 480, 640, 960};

// The detector's input is the scaled image padded to multiples of 64.
constexpr int DET_ALIGN = 64;

// The detector's input normalisation, per channel of the BGR image.
constexpr std::array<double, 3> DET_MEAN = {0.485 * 255, 0.456 * 255, 0.406 * 255};
constexpr double DET_SCALE = 1.0 / (0.226 * 255.0);

constexpr std::size_t IMAGE_MEMO_ENTRIES = 16;
constexpr std::size_t IMAGE_MEMO_BYTES = 96u << 20;
constexpr std::size_t LINE_MEMO_ENTRIES = 4096;
constexpr std::size_t LINE_MEMO_BYTES = 64u << 20;

// A least-recently-used map from raw bytes to a value, bounded in entries and
// in key bytes. Keys are the pixels themselves, so two different images never
// share an entry.
template <class Value> class Memo {
public:
    Memo(std::size_t max_entries, std::size_t max_bytes) : max_entries_(max_entries), max_bytes_(max_bytes) {}

    const Value* find(const std::string& key)
    {
        auto it = index_.find(key);
        if (it == index_.end()) {
            return nullptr;
        }
        entries_.splice(entries_.begin(), entries_, it->second);
        return &it->second->second;
    }

    void put(std::string key, Value value)
    {
        if (key.size() > max_bytes_ || index_.count(key) != 0) {
            return;
        }
        bytes_ += key.size();
        entries_.emplace_front(std::move(key), std::move(value));
        index_.emplace(entries_.front().first, entries_.begin());
        while (entries_.size() > max_entries_ || bytes_ > max_bytes_) {
            auto& last = entries_.back();
            bytes_ -= last.first.size();
            index_.erase(last.first);
            entries_.pop_back();
        }
    }

    void clear()
    {
        index_.clear();
        entries_.clear();
        bytes_ = 0;
    }

private:
    using Entry = std::pair<std::string, Value>;
    std::size_t max_entries_;
    std::size_t max_bytes_;
    std::size_t bytes_ = 0;
    std::list<Entry> entries_;
    // Views into the keys held by the list nodes, which never move.
    std::unordered_map<std::string_view, typename std::list<Entry>::iterator> index_;
};

using Quad = std::array<cv::Point2f, 4>;

struct Line {
    std::string text;
    double score = 0;
};

// Bytes of a continuous 8-bit matrix with its size in front.
std::string pixel_key(const cv::Mat& m)
{
    const std::int32_t dims[3] = {m.rows, m.cols, m.channels()};
    std::string key(sizeof dims + m.total() * m.elemSize(), '\0');
    std::memcpy(key.data(), dims, sizeof dims);
    std::memcpy(key.data() + sizeof dims, m.data, m.total() * m.elemSize());
    return key;
}

std::vector<std::string> load_classes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        throw OcrError(OcrFailure::model_missing, utils::path_text(file));
    }
    // CTC blank first, the dictionary, then the space the model adds last.
    std::vector<std::string> classes{""};
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        classes.push_back(line);
    }
    classes.emplace_back(" ");
    return classes;
}

// Corners in the order top-left, top-right, bottom-right, bottom-left.
Quad order_corners(const cv::RotatedRect& r)
{
    cv::Point2f p[4];
    r.points(p);
    std::sort(p, p + 4, [](const cv::Point2f& a, const cv::Point2f& b) { return a.x < b.x; });
    const auto [tl, bl] = p[0].y <= p[1].y ? std::pair(p[0], p[1]) : std::pair(p[1], p[0]);
    const auto [tr, br] = p[2].y <= p[3].y ? std::pair(p[2], p[3]) : std::pair(p[3], p[2]);
    return {tl, tr, br, bl};
}

// Mean probability inside a box.
double box_score(const cv::Mat& prob, const Quad& q)
{
    std::vector<cv::Point> poly;
    for (const auto& p : q) {
        poly.emplace_back(static_cast<int>(std::lround(p.x)), static_cast<int>(std::lround(p.y)));
    }
    cv::Rect bounds = cv::boundingRect(poly) & cv::Rect(0, 0, prob.cols, prob.rows);
    if (bounds.empty()) {
        return 0;
    }
    for (auto& p : poly) {
        p -= bounds.tl();
    }
    cv::Mat mask = cv::Mat::zeros(bounds.size(), CV_8U);
    cv::fillPoly(mask, std::vector<std::vector<cv::Point>>{poly}, cv::Scalar(1));
    return cv::mean(prob(bounds), mask)[0];
}

// Text boxes from the detector's probability map, in image pixels.
std::vector<Quad> boxes_from_map(const cv::Mat& prob, cv::Size image, double sx, double sy)
{
    cv::Mat bitmap = prob > BIN_THRESHOLD;
    std::vector<std::vector<cv::Point>> contours;
    cv::findContours(bitmap, contours, cv::RETR_LIST, cv::CHAIN_APPROX_SIMPLE);
    if (contours.size() > MAX_CANDIDATES) {
        contours.resize(MAX_CANDIDATES);
    }
    std::vector<Quad> boxes;
    for (const auto& contour : contours) {
        const cv::RotatedRect rect = cv::minAreaRect(contour);
        if (std::min(rect.size.width, rect.size.height) < MIN_BOX_SIDE) {
            continue;
        }
        if (box_score(prob, order_corners(rect)) < BOX_THRESHOLD) {
            continue;
        }
        // Grow the shrunk text kernel back: offset by area * ratio / perimeter.
        const double perimeter = 2.0 * (rect.size.width + rect.size.height);
        const auto d = static_cast<float>(rect.size.area() * UNCLIP_RATIO / perimeter);
        const cv::RotatedRect grown(rect.center, cv::Size2f(rect.size.width + 2 * d, rect.size.height + 2 * d),
                                    rect.angle);
        if (std::min(grown.size.width, grown.size.height) < MIN_BOX_SIDE + 2) {
            continue;
        }
        Quad q = order_corners(grown);
        for (auto& p : q) {
            p.x = std::clamp(std::round(p.x * static_cast<float>(sx)), 0.0f, static_cast<float>(image.width - 1));
            p.y = std::clamp(std::round(p.y * static_cast<float>(sy)), 0.0f, static_cast<float>(image.height - 1));
        }
        boxes.push_back(q);
    }
    return boxes;
}

// Top to bottom; boxes on one line left to right.
void sort_reading_order(std::vector<Quad>& boxes)
{
    std::stable_sort(boxes.begin(), boxes.end(),
                     [](const Quad& a, const Quad& b) { return a[0].y != b[0].y ? a[0].y < b[0].y : a[0].x < b[0].x; });
    for (std::size_t i = 0; i + 1 < boxes.size(); ++i) {
        for (std::size_t j = i + 1; j > 0; --j) {
            const Quad& upper = boxes[j - 1];
            const Quad& lower = boxes[j];
            if (std::abs(lower[0].y - upper[0].y) < SAME_LINE_PIXELS && lower[0].x < upper[0].x) {
                std::swap(boxes[j - 1], boxes[j]);
            } else {
                break;
            }
        }
    }
}

// The line inside a box, straightened; tall crops are turned to lie flat.
cv::Mat cut_line(const cv::Mat& bgr, const Quad& q)
{
    const auto w = static_cast<int>(std::max(cv::norm(q[0] - q[1]), cv::norm(q[2] - q[3])));
    const auto h = static_cast<int>(std::max(cv::norm(q[0] - q[3]), cv::norm(q[1] - q[2])));
    if (w < 3 || h < 3) {
        return {};
    }
    const cv::Point2f target[4] = {
        {0, 0}, {static_cast<float>(w), 0}, {static_cast<float>(w), static_cast<float>(h)}, {0, static_cast<float>(h)}};
    const cv::Mat m = cv::getPerspectiveTransform(q.data(), target);
    cv::Mat crop;
    cv::warpPerspective(bgr, crop, m, cv::Size(w, h), cv::INTER_CUBIC, cv::BORDER_REPLICATE);
    if (crop.rows >= 1.5 * crop.cols) {
        cv::rotate(crop, crop, cv::ROTATE_90_COUNTERCLOCKWISE);
    }
    return crop;
}

// The model file, or OcrError when it is missing.
const fs::path& model_file(const fs::path& file)
{
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) {
        throw OcrError(OcrFailure::model_missing, utils::path_text(file));
    }
    return file;
}

std::string read_bytes(const fs::path& file)
{
    std::ifstream in(model_file(file), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One process-wide environment: ONNX Runtime's logging and its global state.
Ort::Env& ort_env()
{
    static Ort::Env env(ORT_LOGGING_LEVEL_ERROR, "nivora-ocr");
    return env;
}

// A model run with one float input and one float output, both named as the
// model names them.
class Model {
public:
    Model(const std::string& bytes, int threads)
    {
        Ort::SessionOptions options;
        options.SetIntraOpNumThreads(threads);
        options.SetInterOpNumThreads(1);
        options.SetExecutionMode(ExecutionMode::ORT_SEQUENTIAL);
        options.SetGraphOptimizationLevel(GraphOptimizationLevel::ORT_ENABLE_ALL);
        // Input sizes change from read to read: a memory plan made for one
        // size is no use for the next and only raises the peak.
        options.DisableMemPattern();
        // A waiting helper thread must not spin on a machine that WeChat,
        // Excel and this program share.
        options.AddConfigEntry("session.intra_op.allow_spinning", "0");
        session_ = Ort::Session(ort_env(), bytes.data(), bytes.size(), options);
        Ort::AllocatorWithDefaultOptions allocator;
        input_ = session_.GetInputNameAllocated(0, allocator).get();
        output_ = session_.GetOutputNameAllocated(0, allocator).get();
    }

    // Runs the model on a tensor of `shape` held in `data`; the output tensor.
    Ort::Value run(std::vector<float>& data, const std::array<std::int64_t, 4>& shape)
    {
        const Ort::MemoryInfo memory = Ort::MemoryInfo::CreateCpu(OrtArenaAllocator, OrtMemTypeDefault);
        const Ort::Value input =
            Ort::Value::CreateTensor<float>(memory, data.data(), data.size(), shape.data(), shape.size());
        const char* input_name = input_.c_str();
        const char* output_name = output_.c_str();
        std::vector<Ort::Value> out = session_.Run(Ort::RunOptions{nullptr}, &input_name, &input, 1, &output_name, 1);
        return std::move(out.front());
    }

private:
    Ort::Session session_{nullptr};
    std::string input_;
    std::string output_;
};

// A 3-channel float image as planes (channel, row, column), the layout the
// models take.
void to_planes(const cv::Mat& floats, std::vector<float>& out)
{
    const std::size_t plane = static_cast<std::size_t>(floats.rows) * floats.cols;
    out.resize(plane * 3);
    std::array<cv::Mat, 3> channels;
    for (int c = 0; c < 3; ++c) {
        channels[c] = cv::Mat(floats.rows, floats.cols, CV_32F, out.data() + plane * c);
    }
    cv::split(floats, channels.data());
}

}  // namespace

struct PpOcrEngine::Impl {
    bool memoize = true;
    std::vector<std::string> classes;
    std::optional<Model> detector;
    std::optional<Model> recognizer;
    std::vector<float> input;  // reused between runs
    Memo<std::vector<OcrItem>> images{IMAGE_MEMO_ENTRIES, IMAGE_MEMO_BYTES};
    Memo<Line> lines{LINE_MEMO_ENTRIES, LINE_MEMO_BYTES};
    Stats stats;

    // The detector's input for an image: scaled, padded to the canvas.
    static cv::Mat make_canvas(const cv::Mat& bgr, cv::Size& scaled)
    {
        const double scale = std::min(1.0, DET_MAX_SIDE / std::max(bgr.cols, bgr.rows));
        const int sw = std::max(1, static_cast<int>(std::lround(bgr.cols * scale)));
        const int sh = std::max(1, static_cast<int>(std::lround(bgr.rows * scale)));
        scaled = cv::Size(sw, sh);
        const cv::Size canvas((sw + DET_ALIGN - 1) / DET_ALIGN * DET_ALIGN,
                              (sh + DET_ALIGN - 1) / DET_ALIGN * DET_ALIGN);
        cv::Mat resized;
        cv::resize(bgr, resized, scaled, 0, 0, cv::INTER_LINEAR);
        // The padding takes the colour of the bottom-right pixel, usually the background.
        cv::Mat padded(canvas, CV_8UC3, cv::Scalar(bgr.at<cv::Vec3b>(bgr.rows - 1, bgr.cols - 1)));
        resized.copyTo(padded(cv::Rect(0, 0, sw, sh)));
        return padded;
    }

    // The probability map of a canvas, of its size.
    cv::Mat probability(const cv::Mat& canvas)
    {
        cv::Mat floats;
        canvas.convertTo(floats, CV_32FC3);
        floats -= cv::Scalar(DET_MEAN[0], DET_MEAN[1], DET_MEAN[2]);
        floats *= DET_SCALE;
        to_planes(floats, input);
        const Ort::Value out = detector->run(input, {1, 3, canvas.rows, canvas.cols});
        const auto shape = out.GetTensorTypeAndShapeInfo().GetShape();
        if (shape.size() != 4 || shape[2] != canvas.rows || shape[3] != canvas.cols) {
            throw OcrError(OcrFailure::read_failed, "detector output of an unexpected shape");
        }
        return cv::Mat(canvas.rows, canvas.cols, CV_32F, const_cast<float*>(out.GetTensorData<float>())).clone();
    }

    static std::vector<Quad> boxes_in(const cv::Mat& prob, cv::Size scaled, cv::Size image)
    {
        std::vector<Quad> boxes =
            boxes_from_map(prob(cv::Rect(cv::Point(), scaled)), image, static_cast<double>(image.width) / scaled.width,
                           static_cast<double>(image.height) / scaled.height);
        sort_reading_order(boxes);
        return boxes;
    }

    // The fixed recognizer width a crop is padded to.
    static int rec_width(const cv::Mat& crop)
    {
        const int w = scaled_width(crop);
        return *std::find_if(REC_WIDTHS.begin(), REC_WIDTHS.end(), [w](int b) { return b >= w; });
    }

    static int scaled_width(const cv::Mat& crop)
    {
        return std::clamp(static_cast<int>(std::ceil(REC_HEIGHT * static_cast<double>(crop.cols) / crop.rows)), 1,
                          REC_WIDTHS.back());
    }

    Line recognise(const cv::Mat& crop)
    {
        const int w = scaled_width(crop);
        const int width = rec_width(crop);
        cv::Mat resized;
        cv::resize(crop, resized, cv::Size(w, REC_HEIGHT), 0, 0, cv::INTER_LINEAR);
        resized.convertTo(resized, CV_32FC3, 1.0 / 127.5, -1.0);
        cv::Mat padded(REC_HEIGHT, width, CV_32FC3, cv::Scalar(0, 0, 0));
        resized.copyTo(padded(cv::Rect(0, 0, w, REC_HEIGHT)));
        to_planes(padded, input);
        const Ort::Value out = recognizer->run(input, {1, 3, REC_HEIGHT, width});
        const auto shape = out.GetTensorTypeAndShapeInfo().GetShape();
        if (shape.size() != 3) {
            throw OcrError(OcrFailure::read_failed, "recognizer output of an unexpected shape");
        }
        return decode(out.GetTensorData<float>(), static_cast<int>(shape[1]), static_cast<int>(shape[2]));
    }

    std::vector<Line> recognise_all(const std::vector<cv::Mat>& crops)
    {
        std::vector<Line> found;
        found.reserve(crops.size());
        for (const cv::Mat& crop : crops) {
            found.push_back(recognise(crop));
        }
        return found;
    }

    // Greedy CTC over the recognizer's probabilities (steps x classes): the
    // best class of each step, repeats merged, blanks dropped; the score is
    // the mean probability of the kept steps.
    Line decode(const float* p, int steps, int count) const
    {
        Line line;
        double sum = 0;
        int kept = 0;
        int previous = 0;
        for (int t = 0; t < steps; ++t) {
            const float* row = p + static_cast<std::size_t>(t) * count;
            const int k = static_cast<int>(std::max_element(row, row + count) - row);
            if (k != 0 && k != previous && k < static_cast<int>(classes.size())) {
                line.text += classes[k];
                sum += row[k];
                ++kept;
            }
            previous = k;
        }
        line.score = kept > 0 ? sum / kept : 0.0;
        return line;
    }

    std::vector<OcrItem> read_plain(const cv::Mat& bgr)
    {
        ++stats.detections;
        cv::Size scaled;
        const cv::Mat canvas = make_canvas(bgr, scaled);
        const std::vector<Quad> boxes = boxes_in(probability(canvas), scaled, bgr.size());
        // Each box's line: remembered, or recognised below together with the
        // other new ones (a crop seen twice in one image is recognised once).
        std::vector<std::optional<Line>> found(boxes.size());
        std::vector<std::string> keys(boxes.size());
        std::vector<cv::Mat> fresh;
        std::vector<std::vector<std::size_t>> fresh_boxes;
        std::unordered_map<std::string_view, std::size_t> fresh_index;
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            cv::Mat crop = cut_line(bgr, boxes[i]);
            if (crop.empty()) {
                continue;
            }
            if (memoize) {
                keys[i] = pixel_key(crop);
                if (const Line* known = lines.find(keys[i])) {
                    ++stats.line_hits;
                    found[i] = *known;
                    continue;
                }
                if (auto it = fresh_index.find(keys[i]); it != fresh_index.end()) {
                    ++stats.line_hits;
                    fresh_boxes[it->second].push_back(i);
                    continue;
                }
                fresh_index.emplace(keys[i], fresh.size());
            }
            fresh.push_back(std::move(crop));
            fresh_boxes.push_back({i});
        }
        stats.lines_recognised += fresh.size();
        const std::vector<Line> recognised = recognise_all(fresh);
        for (std::size_t k = 0; k < fresh.size(); ++k) {
            for (const std::size_t i : fresh_boxes[k]) {
                found[i] = recognised[k];
            }
            if (memoize) {
                lines.put(keys[fresh_boxes[k].front()], recognised[k]);
            }
        }

        std::vector<OcrItem> items;
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            if (!found[i]) {
                continue;
            }
            const Line& line = *found[i];
            const std::string text = utils::nfkc(line.text);
            if (line.score < MIN_LINE_SCORE || utils::trim(text).empty()) {
                continue;
            }
            std::array<PointF, 4> box;
            for (std::size_t c = 0; c < 4; ++c) {
                box[c] = {boxes[i][c].x, boxes[i][c].y};
            }
            items.push_back(make_item(box, text, line.score));
        }
        return items;
    }
};

PpOcrEngine::PpOcrEngine(const PpOcrOptions& options) : impl_(std::make_unique<Impl>())
{
    const fs::path dir = options.model_dir.empty() ? default_model_dir() : options.model_dir;
    impl_->memoize = options.memoize;
    const std::string det = read_bytes(dir / "det.onnx");
    const std::string rec = read_bytes(dir / "rec.onnx");
    impl_->classes = load_classes(dir / "keys.txt");
    load_onnxruntime(default_onnxruntime_file());
    const int threads = std::max(1, options.threads);
    try {
        impl_->detector.emplace(det, threads);
        impl_->recognizer.emplace(rec, threads);
    } catch (const Ort::Exception& e) {
        throw OcrError(OcrFailure::model_broken, e.what());
    }
}

PpOcrEngine::~PpOcrEngine() = default;

std::vector<OcrItem> PpOcrEngine::read(const platform::Image& image)
{
    if (image.empty() || image.rgb.size() < static_cast<std::size_t>(image.width) * image.height * 3) {
        return {};
    }
    try {
        const cv::Mat rgb(image.height, image.width, CV_8UC3, const_cast<std::uint8_t*>(image.rgb.data()));
        std::string key;
        if (impl_->memoize) {
            key = pixel_key(rgb);
            if (const auto* known = impl_->images.find(key)) {
                ++impl_->stats.image_hits;
                return *known;
            }
        }
        cv::Mat bgr;
        cv::cvtColor(rgb, bgr, cv::COLOR_RGB2BGR);
        std::vector<OcrItem> items = impl_->read_plain(bgr);
        if (impl_->memoize) {
            impl_->images.put(std::move(key), items);
        }
        return items;
    } catch (const cv::Exception& e) {
        throw OcrError(OcrFailure::read_failed, e.what());
    } catch (const Ort::Exception& e) {
        throw OcrError(OcrFailure::read_failed, e.what());
    }
}

void PpOcrEngine::clear_memo()
{
    impl_->images.clear();
    impl_->lines.clear();
}

PpOcrEngine::Stats PpOcrEngine::stats() const { return impl_->stats; }

std::unique_ptr<OcrEngine> make_ppocr_engine(const PpOcrOptions& options)
{
    return std::make_unique<PpOcrEngine>(options);
}

}  // namespace nivora::wechat
