// OCR benchmark over rendered messenger windows at display scales 1.0, 1.25
// and 1.5: milliseconds per window for a first read (nothing remembered), a
// repeated read of the same pixels, and a read after a small change (a new
// capture whose lines are mostly known); anchor and phone accuracy; peak
// memory. Also checks that the remembering engine answers exactly as the
// plain pipeline does.
//
//   ocr_bench [--threads N] [--rounds N] [--verbose]

#include "render.h"
#include "wechat/ppocr.h"
#include "wechat/vision.h"

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace nivora;
using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

double percentile(std::vector<double> v, double q)
{
    if (v.empty()) {
        return 0;
    }
    std::sort(v.begin(), v.end());
    const auto i = static_cast<std::size_t>(q * static_cast<double>(v.size() - 1) + 0.5);
    return v[std::min(i, v.size() - 1)];
}

// The same window with one pixel of its bottom-right corner changed.
platform::Image touched(platform::Image image)
{
    const int x = image.width - 1;
    const int y = image.height - 1;
    auto p = image.at(x, y);
    p.r = static_cast<std::uint8_t>(p.r ^ 1);
    image.set(x, y, p);
    return image;
}

}  // namespace

int main(int argc, char** argv)
{
    int threads = 2;
    int rounds = 3;
    bool verbose = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--threads" && i + 1 < argc) {
            threads = std::atoi(argv[++i]);
        } else if (a == "--rounds" && i + 1 < argc) {
            rounds = std::max(1, std::atoi(argv[++i]));
        } else if (a == "--verbose") {
            verbose = true;
        } else {
            std::fprintf(stderr, "usage: ocr_bench [--threads N] [--rounds N] [--verbose]\n");
            return 2;
        }
    }

    std::vector<test::SampleWindow> windows;
    for (double scale : {1.0, 1.25, 1.5}) {
        for (auto& w : test::sample_windows(scale)) {
            w.name += "@" + std::to_string(scale).substr(0, 4);
            windows.push_back(std::move(w));
        }
    }

    const auto load_start = Clock::now();
    wechat::PpOcrEngine engine({.threads = threads});
    for (const auto& w : windows) {
        engine.read(w.image);  // loads and warms every network the windows need
    }
    const double warm_ms = ms_since(load_start);

    std::vector<double> first;
    std::vector<double> repeated;
    std::vector<double> changed;
    int anchors = 0;
    int anchors_found = 0;
    int phones = 0;
    int phones_exact = 0;
    int plus_expected = 0;
    int plus_found = 0;
    int blank_lines = 0;
    for (int round = 0; round < rounds; ++round) {
        for (const auto& w : windows) {
            engine.clear_memo();
            auto t0 = Clock::now();
            const auto items = engine.read(w.image);
            first.push_back(ms_since(t0));
            t0 = Clock::now();
            engine.read(w.image);
            repeated.push_back(ms_since(t0));
            const auto other = touched(w.image);
            t0 = Clock::now();
            engine.read(other);
            changed.push_back(ms_since(t0));
            if (round != 0) {
                continue;
            }
            if (verbose) {
                std::printf("%s\n", w.name.c_str());
                for (const auto& item : items) {
                    std::printf("  [%s] %.3f (%d,%d) h=%d\n", item.text.c_str(), item.score, item.cx, item.cy,
                                wechat::item_height(item));
                }
            }
            for (const auto& a : w.anchors) {
                ++anchors;
                const bool found = wechat::match_item(items, a).has_value();
                anchors_found += found ? 1 : 0;
                if (!found) {
                    std::printf("anchor missed: %s in %s\n", a.c_str(), w.name.c_str());
                }
            }
            for (const auto& phone : w.phones) {
                ++phones;
                const bool exact = std::any_of(items.begin(), items.end(), [&](const wechat::OcrItem& item) {
                    return wechat::norm(item.text).find(phone) != std::string::npos;
                });
                phones_exact += exact ? 1 : 0;
            }
            if (w.has_plus) {
                ++plus_expected;
                plus_found += wechat::find_plus(w.image, items).has_value() ? 1 : 0;
            }
            if (w.anchors.empty() && w.phones.empty()) {
                blank_lines += static_cast<int>(items.size());
            }
        }
    }

    // The remembering engine must answer exactly as the plain pipeline.
    wechat::PpOcrEngine plain({.threads = threads, .memoize = false});
    int differing = 0;
    for (const auto& w : windows) {
        if (plain.read(w.image) != engine.read(w.image) ||
            plain.read(touched(w.image)) != engine.read(touched(w.image))) {
            ++differing;
            std::printf("differs from the plain pipeline: %s\n", w.name.c_str());
        }
    }

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("windows %zu, threads %d, rounds %d, load+warm %.0f ms\n", windows.size(), threads, rounds, warm_ms);
    std::printf("first read     median %7.1f ms  p95 %7.1f ms\n", percentile(first, 0.5), percentile(first, 0.95));
    std::printf("repeated read  median %7.1f ms  p95 %7.1f ms\n", percentile(repeated, 0.5),
                percentile(repeated, 0.95));
    std::printf("one pixel new  median %7.1f ms  p95 %7.1f ms\n", percentile(changed, 0.5), percentile(changed, 0.95));
    std::printf("anchors %d/%d, phones exact %d/%d, plus %d/%d, text on blank windows %d\n", anchors_found, anchors,
                phones_exact, phones, plus_found, plus_expected, blank_lines);
    std::printf("windows differing from the plain pipeline: %d\n", differing);
    std::printf("peak RSS %.0f MB\n", static_cast<double>(usage.ru_maxrss) / 1024.0);
    return differing == 0 ? 0 : 1;
}
