// OCR benchmark over rendered messenger windows at display scales 1.0, 1.25
// and 1.5: milliseconds per window for a first read (nothing remembered), a
// repeated read of the same pixels, and a read after a small change (a new
// capture whose lines are mostly known: one pixel, a caret, a badge, a new
// line); anchor and phone accuracy; peak memory; the start of a session (the
// models' load and the first read after it). Also checks that the
// remembering engine answers exactly as the plain pipeline does. On a shared machine compare CPU
// times, in runs interleaved with the build being compared against.
//
//   ocr_bench [--threads N] [--rounds N] [--verbose] [SCREENSHOT.png ...]
//
// With screenshots (for example those of nivora-simshot), those are timed
// and, with --verbose, printed instead; accuracy needs the rendered windows.

#include "render.h"
#include "wechat/ppocr.h"
#include "wechat/vision.h"

#include <png.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace nivora;
using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

// CPU time of the whole process: on a shared machine, wall time also counts
// the other programs; with one thread this is what a read costs unloaded.
double cpu_ms()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

double percentile(std::vector<double> v, double q)
{
    if (v.empty()) {
        return 0;
    }
    std::sort(v.begin(), v.end());
    const auto i = static_cast<std::size_t>(q * static_cast<double>(v.size() - 1) + 0.5);
    return v[std::min(i, v.size() - 1)];
}

// The same window with one pixel of its bottom-right corner changed: the
// detector's padding takes that pixel's colour, so this is the widest small
// change.
platform::Image touched(platform::Image image)
{
    const int x = image.width - 1;
    const int y = image.height - 1;
    auto p = image.at(x, y);
    p.r = static_cast<std::uint8_t>(p.r ^ 1);
    image.set(x, y, p);
    return image;
}

// Small changes a session sees between two captures of one window.
struct Change {
    const char* name;
    platform::Image (*apply)(const platform::Image&, test::TextPainter&);
};

platform::Image with_caret(const platform::Image& image, test::TextPainter&)
{
    platform::Image out = image;
    const int x = image.width / 3;
    const int y = image.height / 2;
    out.fill({x, y, x + 2, y + std::max(12, image.height / 30)}, platform::Rgb{20, 20, 20});
    return out;
}

platform::Image with_badge(const platform::Image& image, test::TextPainter& painter)
{
    platform::Image out = image;
    const int r = std::max(8, image.width / 80);
    const int cx = image.width / 12;
    const int cy = image.height / 8;
    for (int y = cy - r; y <= cy + r; ++y) {
        for (int x = cx - r; x <= cx + r; ++x) {
            if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) {
                out.set(x, y, platform::Rgb{250, 81, 81});
            }
        }
    }
    painter.draw(out, cx - r / 2, cy - r, "3", r * 3 / 2, platform::Rgb{255, 255, 255});
    return out;
}

platform::Image with_new_line(const platform::Image& image, test::TextPainter& painter)
{
    platform::Image out = image;
    const int px = std::max(14, image.height / 36);
    const int x = image.width / 4;
    const int y = image.height * 3 / 5;
    const platform::Rgb background = image.at(image.width - 1, image.height - 1);
    out.fill({x, y, x + px * 10, y + px * 3 / 2}, background);
    const bool dark = background.r + background.g + background.b < 3 * 128;
    painter.draw(out, x + 2, y, "王芳-13712345678", px,
                 dark ? platform::Rgb{230, 230, 230} : platform::Rgb{25, 25, 25});
    return out;
}

platform::Image with_touch(const platform::Image& image, test::TextPainter&) { return touched(image); }

const Change CHANGES[] = {
    {"one pixel", with_touch},
    {"caret", with_caret},
    {"badge", with_badge},
    {"new line", with_new_line},
};

std::optional<platform::Image> read_png(const std::string& file)
{
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&png, file.c_str()) == 0) {
        return std::nullopt;
    }
    png.format = PNG_FORMAT_RGB;
    platform::Image image(static_cast<int>(png.width), static_cast<int>(png.height));
    if (png_image_finish_read(&png, nullptr, image.rgb.data(), 0, nullptr) == 0) {
        png_image_free(&png);
        return std::nullopt;
    }
    return image;
}

}  // namespace

int main(int argc, char** argv)
{
    int threads = 1;
    int rounds = 3;
    bool verbose = false;
    std::vector<test::SampleWindow> screenshots;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--threads" && i + 1 < argc) {
            threads = std::atoi(argv[++i]);
        } else if (a == "--rounds" && i + 1 < argc) {
            rounds = std::max(1, std::atoi(argv[++i]));
        } else if (a == "--verbose") {
            verbose = true;
        } else if (!a.empty() && a[0] != '-') {
            auto image = read_png(a);
            if (!image) {
                std::fprintf(stderr, "cannot read %s\n", a.c_str());
                return 2;
            }
            screenshots.push_back({a, std::move(*image), {}, {}, false});
        } else {
            std::fprintf(stderr, "usage: ocr_bench [--threads N] [--rounds N] [--verbose] [SCREENSHOT.png ...]\n");
            return 2;
        }
    }
    std::vector<std::vector<test::SampleWindow>> sets;
    if (screenshots.empty()) {
        for (double scale : {1.0, 1.25, 1.5}) {
            sets.push_back(test::sample_windows(scale));
        }
    } else {
        sets.push_back(std::move(screenshots));
    }
    const bool checked = sets.size() > 1;

    // The start of a session: loading the models, then the first read, in
    // which the models meet their first input.
    double load_wall = 0;
    double load_cpu = 0;
    double start_read_wall = 0;
    double start_read_cpu = 0;
    {
        auto t0 = Clock::now();
        double c0 = cpu_ms();
        wechat::PpOcrEngine engine({.threads = threads});
        load_wall = ms_since(t0);
        load_cpu = cpu_ms() - c0;
        t0 = Clock::now();
        c0 = cpu_ms();
        engine.read(sets.front().front().image);
        start_read_wall = ms_since(t0);
        start_read_cpu = cpu_ms() - c0;
    }

    std::vector<double> first;
    std::vector<double> first_cpu;
    std::vector<double> changed_cpu;
    std::vector<double> repeated;
    std::vector<double> changed;
    std::vector<double> warm;
    std::vector<std::vector<double>> change_cpu(std::size(CHANGES));
    test::TextPainter painter;
    int windows = 0;
    int anchors = 0;
    int anchors_found = 0;
    int phones = 0;
    int phones_exact = 0;
    int plus_expected = 0;
    int plus_found = 0;
    int blank_lines = 0;
    int differing = 0;
    // One engine per display scale, as in a session: its networks are loaded
    // and warmed by a first pass over the windows, then every read is timed
    // with nothing remembered (first), again (repeated), and with one pixel
    // changed (a new capture of a window whose lines are all known).
    for (const auto& sample : sets) {
        windows += static_cast<int>(sample.size());
        {
            wechat::PpOcrEngine engine({.threads = threads});
            const auto load_start = Clock::now();
            for (const auto& w : sample) {
                engine.read(w.image);
            }
            warm.push_back(ms_since(load_start));
            for (int round = 0; round < rounds; ++round) {
                for (const auto& w : sample) {
                    engine.clear_memo();
                    auto t0 = Clock::now();
                    double c0 = cpu_ms();
                    const auto items = engine.read(w.image);
                    first.push_back(ms_since(t0));
                    first_cpu.push_back(cpu_ms() - c0);
                    t0 = Clock::now();
                    engine.read(w.image);
                    repeated.push_back(ms_since(t0));
                    // Each change is read against the capture before it.
                    for (std::size_t c = 0; c < std::size(CHANGES); ++c) {
                        const auto other = CHANGES[c].apply(w.image, painter);
                        t0 = Clock::now();
                        c0 = cpu_ms();
                        engine.read(other);
                        const double wall = ms_since(t0);
                        const double cpu = cpu_ms() - c0;
                        if (c == 0) {
                            changed.push_back(wall);
                            changed_cpu.push_back(cpu);
                        }
                        change_cpu[c].push_back(cpu);
                    }
                    if (round != 0) {
                        continue;
                    }
                    if (verbose) {
                        std::printf("%s (%dx%d)\n", w.name.c_str(), w.image.width, w.image.height);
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
                            std::printf("anchor missed: %s in %s (%dx%d)\n", a.c_str(), w.name.c_str(), w.image.width,
                                        w.image.height);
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
                    if (checked && w.anchors.empty() && w.phones.empty()) {
                        blank_lines += static_cast<int>(items.size());
                    }
                }
            }
        }
    }
    // Measured before the comparison below, which holds two engines at once.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const long engine_peak_kb = usage.ru_maxrss;

    // The remembering engine must answer exactly as the plain pipeline, also
    // for a changed capture whose other lines it remembers.
    for (const auto& sample : sets) {
        wechat::PpOcrEngine memo({.threads = threads});
        wechat::PpOcrEngine plain({.threads = threads, .memoize = false});
        for (const auto& w : sample) {
            memo.read(w.image);
            bool same = plain.read(w.image) == memo.read(w.image);
            for (const auto& change : CHANGES) {
                const auto other = change.apply(w.image, painter);
                const auto expected = plain.read(other);
                const auto got = memo.read(other);
                if (got != expected) {
                    same = false;
                    if (verbose) {
                        std::printf("  after %s: %zu lines, %zu in the plain pipeline\n", change.name, got.size(),
                                    expected.size());
                        for (std::size_t i = 0; i < std::min(got.size(), expected.size()); ++i) {
                            if (got[i] != expected[i]) {
                                std::printf("    [%s] %.6f (%d,%d) against [%s] %.6f (%d,%d)\n", got[i].text.c_str(),
                                            got[i].score, got[i].cx, got[i].cy, expected[i].text.c_str(),
                                            expected[i].score, expected[i].cx, expected[i].cy);
                                break;
                            }
                        }
                    }
                }
            }
            if (!same) {
                ++differing;
                std::printf("differs from the plain pipeline: %s (%dx%d)\n", w.name.c_str(), w.image.width,
                            w.image.height);
            }
        }
    }

    std::printf("windows %d, threads %d, rounds %d, load and warm-up per scale %.0f ms (median)\n", windows, threads,
                rounds, percentile(warm, 0.5));
    std::printf("start: models loaded in %.0f ms (%.0f ms CPU), then the first read %.0f ms (%.0f ms CPU)\n", load_wall,
                load_cpu, start_read_wall, start_read_cpu);
    std::printf("first read     median %7.1f ms  p95 %7.1f ms\n", percentile(first, 0.5), percentile(first, 0.95));
    std::printf("repeated read  median %7.1f ms  p95 %7.1f ms\n", percentile(repeated, 0.5),
                percentile(repeated, 0.95));
    std::printf("one pixel new  median %7.1f ms  p95 %7.1f ms\n", percentile(changed, 0.5), percentile(changed, 0.95));
    std::printf("CPU time: first read median %.1f ms p95 %.1f ms; one pixel new median %.1f ms\n",
                percentile(first_cpu, 0.5), percentile(first_cpu, 0.95), percentile(changed_cpu, 0.5));
    std::printf("CPU time of a changed capture (median, p95):");
    for (std::size_t c = 0; c < std::size(CHANGES); ++c) {
        std::printf(" %s %.1f/%.1f ms;", CHANGES[c].name, percentile(change_cpu[c], 0.5),
                    percentile(change_cpu[c], 0.95));
    }
    std::printf("\n");
    if (checked) {
        std::printf("anchors %d/%d, phones exact %d/%d, plus %d/%d, text on blank windows %d\n", anchors_found, anchors,
                    phones_exact, phones, plus_found, plus_expected, blank_lines);
    }
    std::printf("windows differing from the plain pipeline: %d\n", differing);
    std::printf("peak RSS of one engine %.0f MB\n", static_cast<double>(engine_peak_kb) / 1024.0);
    return differing == 0 ? 0 : 1;
}
