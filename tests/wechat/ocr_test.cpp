#include "wechat/ocr.h"

#include "render.h"
#include "support/temp_dir.h"
#include "utils/random.h"
#include "utils/text.h"
#include "wechat/onnxruntime_loader.h"
#include "wechat/ppocr.h"
#include "wechat/vision.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

namespace nivora::wechat {
namespace {

using platform::Image;
using platform::Rgb;

// Loading the models is slow: one engine for the whole program.
PpOcrEngine& engine()
{
    static PpOcrEngine e({});
    return e;
}

bool reads_exactly(const std::vector<OcrItem>& items, const std::string& text)
{
    return std::any_of(items.begin(), items.end(),
                       [&](const OcrItem& it) { return norm(it.text).find(text) != std::string::npos; });
}

TEST(Ocr, MissingModelsGiveAChineseError)
{
    test::TempDir dir;
    try {
        PpOcrEngine e({.model_dir = dir.path()});
        FAIL() << "no error";
    } catch (const OcrError& e) {
        EXPECT_NE(std::string(e.what()).find("找不到文字识别模型"), std::string::npos) << e.what();
    }
}

TEST(Ocr, TheRuntimeBesideTheProgramLoadsAndABadOneSaysWhy)
{
    EXPECT_EQ(onnxruntime_version(default_onnxruntime_file()), "1.21.1");

    test::TempDir dir;
    std::ofstream(dir.path() / "not-a-library", std::ios::binary) << "MZ but not a library";
    struct Case {
        const char* name;
        OcrFailure failure;
        const char* text;
    };
    const Case cases[] = {
        {"missing", OcrFailure::runtime_missing, "找不到文字识别引擎"},
        {"not-a-library", OcrFailure::runtime_unusable, "文字识别引擎加载不了"},
    };
    for (const auto& c : cases) {
        try {
            onnxruntime_version(dir.path() / c.name);
            FAIL() << c.name;
        } catch (const OcrError& e) {
            EXPECT_EQ(e.failure(), c.failure) << c.name;
            EXPECT_NE(std::string(e.what()).find(c.text), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.name), std::string::npos) << e.what();
        }
    }
}

TEST(Ocr, OddImagesNeverCrashAndBlankOnesHaveNoText)
{
    Image noise(300, 200);
    utils::Random random(7);
    for (auto& byte : noise.rgb) {
        byte = static_cast<std::uint8_t>(random.randint(0, 255));
    }
    Image malformed(10, 10);
    malformed.rgb.resize(5);
    struct Case {
        const char* what;
        Image image;
        bool blank;
    };
    const Case cases[] = {
        {"empty", Image(), true},
        {"malformed", malformed, true},
        {"one pixel", Image(1, 1, Rgb{0, 0, 0}), true},
        {"huge", Image(6000, 4000, Rgb{255, 255, 255}), true},
        {"tall sliver", Image(6, 3000, Rgb{30, 30, 30}), true},
        {"wide sliver", Image(4000, 5, Rgb{240, 240, 240}), true},
        {"noise", noise, false},
    };
    for (const auto& c : cases) {
        std::vector<OcrItem> items;
        EXPECT_NO_THROW(items = engine().read(c.image)) << c.what;
        if (c.blank) {
            EXPECT_TRUE(items.empty()) << c.what;
        }
    }
}

TEST(Ocr, ReadsRenderedWindowsAtTwoScales)
{
    for (double scale : {1.0, 1.5}) {
        for (const auto& w : test::sample_windows(scale)) {
            const auto items = engine().read(w.image);
            const std::string where = w.name + " at " + std::to_string(scale);
            for (const auto& anchor : w.anchors) {
                EXPECT_TRUE(match_item(items, anchor)) << anchor << " in " << where;
            }
            for (const auto& phone : w.phones) {
                EXPECT_TRUE(reads_exactly(items, phone)) << phone << " in " << where;
            }
            if (w.has_plus) {
                EXPECT_TRUE(find_plus(w.image, items)) << where;
            }
            if (w.anchors.empty() && w.phones.empty()) {
                EXPECT_TRUE(items.empty()) << where;
            }
            for (const auto& it : items) {
                EXPECT_EQ(it.text, utils::trim(it.text));
                EXPECT_EQ(it.text.find("，"), std::string::npos) << "not normalised: " << it.text;
            }
        }
    }
}

TEST(Ocr, RememberedResultsEqualThePlainPipeline)
{
    const auto windows = test::sample_windows(1.25);
    const Image& form = windows[3].image;
    Image changed = form;
    test::TextPainter painter;
    changed.fill({60, 220, 500, 260}, Rgb{255, 255, 255});
    painter.draw(changed, 65, 225, "李娜-13900001111", 17, Rgb{25, 25, 25});

    PpOcrEngine plain({.memoize = false});
    const auto plain_form = plain.read(form);
    const auto plain_changed = plain.read(changed);

    PpOcrEngine& memo = engine();
    EXPECT_EQ(memo.read(form), plain_form);
    const auto before = memo.stats();
    EXPECT_EQ(memo.read(form), plain_form);
    EXPECT_EQ(memo.stats().image_hits, before.image_hits + 1);
    EXPECT_EQ(memo.stats().detections, before.detections);

    EXPECT_EQ(memo.read(changed), plain_changed);
    EXPECT_TRUE(reads_exactly(plain_changed, "13900001111"));
    // Only the new line needed the recognizer.
    EXPECT_GT(memo.stats().line_hits, before.line_hits);
    EXPECT_LE(memo.stats().lines_recognised, before.lines_recognised + 2);
}

// One detector network serves every window size, reshaped to each: after
// other sizes it must read a window exactly as a network that saw only it.
TEST(Ocr, WindowsOfOtherSizesInBetweenChangeNothing)
{
    const auto windows = test::sample_windows(1.25);
    PpOcrEngine shared({.memoize = false});
    std::vector<std::vector<OcrItem>> after_others;
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        after_others.push_back(shared.read(it->image));
    }
    std::reverse(after_others.begin(), after_others.end());
    for (std::size_t i = 0; i < windows.size(); ++i) {
        PpOcrEngine alone({.memoize = false});
        EXPECT_EQ(alone.read(windows[i].image), after_others[i]) << windows[i].name;
    }
}

// A second thread inside each model run must not change what is read.
TEST(Ocr, OneThreadReadsWhatTwoRead)
{
    const auto windows = test::sample_windows(1.0);
    PpOcrEngine two({.threads = 2, .memoize = false});
    PpOcrEngine one({.threads = 1, .memoize = false});
    for (const auto& w : windows) {
        EXPECT_EQ(one.read(w.image), two.read(w.image)) << w.name;
    }
}

}  // namespace
}  // namespace nivora::wechat
