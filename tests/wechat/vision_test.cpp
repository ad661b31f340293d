#include "wechat/vision.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace nivora::wechat {
namespace {

using platform::Image;
using platform::Rgb;

constexpr Rgb WHITE{255, 255, 255};
constexpr Rgb GREY{150, 150, 150};

OcrItem item(std::string text, double left = 0, double top = 0, double right = 40, double bottom = 20)
{
    return make_item({PointF{left, top}, PointF{right, top}, PointF{right, bottom}, PointF{left, bottom}}, text, 0.9);
}

TEST(Vision, MakeItemTrimsTextAndTruncatesTheCentre)
{
    const OcrItem it = make_item({PointF{1, 2}, PointF{10, 2}, PointF{10, 13}, PointF{1, 13}}, "  添加 朋友\t", 0.5);
    EXPECT_EQ(it.text, "添加 朋友");
    EXPECT_EQ(it.cx, 5);  // 5.5
    EXPECT_EQ(it.cy, 7);  // 7.5
    EXPECT_EQ(item_height(it), 11);
    EXPECT_EQ(item_right(it), 10);
}

TEST(Vision, NormRemovesEveryKindOfWhiteSpace)
{
    EXPECT_EQ(norm(" 搜\t索\n\u3000a b\u00a0c "), "搜索abc");
    EXPECT_EQ(norm(""), "");
}

struct DistanceCase {
    const char* a;
    const char* b;
    int cap;
    int expected;  // -1: anything above cap
};

TEST(Vision, EditDistanceIsExactWithinTheCapAndAboveItOtherwise)
{
    const DistanceCase cases[] = {
        {"", "", 3, 0},
        {"搜索", "搜索", 3, 0},
        {"搜索", "搜素", 3, 1},
        {"kitten", "sitting", 3, 3},
        {"添加到通讯录", "添加通讯录", 1, 1},
        {"abcdef", "ab", 3, 4},   // lengths differ by more than the cap
        {"aaaa", "bbbb", 1, -1},  // a whole row above the cap
        {"abcd", "dcba", 2, -1},
        {"", "abc", 3, 3},
    };
    for (const auto& c : cases) {
        const int d = edit_distance(c.a, c.b, c.cap);
        if (c.expected < 0) {
            EXPECT_GT(d, c.cap) << c.a << " / " << c.b;
        } else {
            EXPECT_EQ(d, c.expected) << c.a << " / " << c.b;
        }
    }
}

struct MatchCase {
    const char* what;
    std::vector<const char*> texts;
    const char* keyword;
    bool exact;
    std::optional<int> budget;
    std::optional<std::size_t> expected;
};

TEST(Vision, MatchItemFollowsThePlainThenFuzzyRules)
{
    const MatchCase cases[] = {
        {"empty keyword", {"搜索"}, "", false, {}, {}},
        {"white-space keyword", {"搜索", " "}, " \t\u3000", false, {}, {}},
        {"space inside the text", {"微信", "搜 索"}, "搜索", false, {}, 1},
        {"misread second character", {"微信", "搜素"}, "搜索", false, {}, 1},
        {"first character missing", {"捜索", "索"}, "搜索", false, {}, {}},
        {"short keyword inside a longer text", {"搜索框"}, "搜索", false, {}, 0},
        {"two characters, only the first shared", {"取得了"}, "取消", false, {}, 0},
        {"exact refuses a longer text", {"取得了"}, "取消", true, {}, {}},
        {"exact takes a same-length misreading", {"取得"}, "取消", true, {}, 0},
        {"exact plain pass", {"取消关注", "取消"}, "取消", true, {}, 1},
        {"plain pass beats an earlier fuzzy match", {"搜素", "搜索框"}, "搜索", false, {}, 1},
        {"six characters tolerate one edit", {"添加到通迅录"}, "添加到通讯录", false, {}, 0},
        {"six characters refuse two edits", {"添加列通讯禄"}, "添加到通讯录", false, {}, {}},
        {"seven characters tolerate two edits", {"无法找列该用尸"}, "无法找到该用户", false, {}, 0},
        {"a later closer item wins", {"无法找列该用尸", "无法找到该用尸"}, "无法找到该用户", false, {}, 1},
        {"an equally close earlier item wins", {"无法找到该用尸", "无法找到该甩户"}, "无法找到该用户", false, {}, 0},
        {"budget zero ends the search", {"搜素"}, "搜索", false, 0, {}},
        {"budget zero keeps the plain pass", {"搜索"}, "搜索", false, 0, 0},
        {"given budget widens the tolerance", {"添加列通讯禄"}, "添加到通讯录", false, 2, 0},
        {"nothing to match", {}, "搜索", false, {}, {}},
    };
    for (const auto& c : cases) {
        std::vector<OcrItem> list;
        for (const char* t : c.texts) {
            list.push_back(item(t));
        }
        EXPECT_EQ(match_index(list, c.keyword, c.exact, c.budget), c.expected) << c.what;
        const auto it = match_item(list, c.keyword, c.exact, c.budget);
        EXPECT_EQ(it.has_value(), c.expected.has_value()) << c.what;
        if (it && c.expected) {
            EXPECT_EQ(it->text, list[*c.expected].text) << c.what;
        }
    }
}

TEST(Vision, FindTextTriesKeywordsInOrder)
{
    std::vector<OcrItem> list{item("取消", 10, 10, 50, 30), item("确定", 100, 10, 140, 30)};
    const auto hit = find_text(list, std::vector<std::string>{"完成", "确定", "取消"});
    ASSERT_TRUE(hit);
    EXPECT_EQ(*hit, (TextHit{120, 20, "确定"}));
    EXPECT_FALSE(find_text(list, "发消息"));
    EXPECT_TRUE(has_text(list, "取消", true));
    EXPECT_FALSE(has_text(list, std::vector<std::string>{}));
}

Mask mask_from(const std::vector<std::string>& rows)
{
    Mask m(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()));
    for (int y = 0; y < m.height; ++y) {
        for (int x = 0; x < m.width; ++x) {
            m.set(x, y, rows[y][x] == '#');
        }
    }
    return m;
}

TEST(Vision, ComponentsAreFourConnectedInScanOrder)
{
    const Mask m = mask_from({
        "....##",
        "#...##",
        "##....",
        ".#.#..",
        "..#...",
    });
    const auto all = components(m, 1);
    ASSERT_EQ(all.size(), 4u);
    // First met at (0, 4): the square; then (1, 0): the L; diagonals stay apart.
    EXPECT_EQ((std::vector<int>{all[0].x, all[0].y, all[0].w, all[0].h, all[0].n}), (std::vector<int>{4, 0, 2, 2, 4}));
    EXPECT_EQ((std::vector<int>{all[1].x, all[1].y, all[1].w, all[1].h, all[1].n}), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(all[2].n, 1);
    EXPECT_EQ(all[2].x, 3);
    EXPECT_EQ(all[3].n, 1);
    EXPECT_EQ(all[3].y, 4);
    EXPECT_EQ(all[1].pts.size(), 4u);
    EXPECT_EQ(all[1].pts.front(), (std::pair<int, int>{1, 0}));

    const auto big = components(m, 4);
    ASSERT_EQ(big.size(), 2u);
    EXPECT_EQ(big[0].x, 4);
    EXPECT_TRUE(components(Mask(0, 0)).empty());
}

TEST(Vision, ComponentsFillHugeRegionsWithoutRecursion)
{
    Mask m(1200, 1200);
    std::fill(m.bits.begin(), m.bits.end(), 1);
    const auto all = components(m);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].n, 1200 * 1200);
}

// A search text at rows 20..40 (height 20), right edge 60, and a grey mark
// centred at (x, 30).
struct PlusScene {
    Image image{400, 60, WHITE};
    std::vector<OcrItem> items{item("搜索", 20, 20, 60, 40)};

    void ring(int cx, int cy, int r, Rgb c = GREY)
    {
        for (int y = cy - r - 2; y <= cy + r + 2; ++y) {
            for (int x = cx - r - 2; x <= cx + r + 2; ++x) {
                if (std::abs(std::hypot(x - cx, y - cy) - r) < 0.9) {
                    image.set(x, y, c);
                }
            }
        }
    }
    void cross(int cx, int cy, int arm, Rgb c = GREY)
    {
        image.fill({cx - arm, cy, cx + arm + 1, cy + 1}, c);
        image.fill({cx, cy - arm, cx + 1, cy + arm + 1}, c);
    }
    void disc(int cx, int cy, int r)
    {
        for (int y = cy - r; y <= cy + r; ++y) {
            for (int x = cx - r; x <= cx + r; ++x) {
                if (std::hypot(x - cx, y - cy) <= r) {
                    image.set(x, y, GREY);
                }
            }
        }
    }
};

TEST(Vision, FindPlusFindsTheRingWithItsCross)
{
    PlusScene s;
    s.ring(300, 30, 10);
    s.cross(300, 30, 5);
    const auto plus = find_plus(s.image, s.items);
    ASSERT_TRUE(plus);
    EXPECT_EQ(plus->cx, 300);
    EXPECT_EQ(plus->cy, 30);
    EXPECT_EQ(plus->w, 21);
    EXPECT_EQ(plus->h, 21);
    EXPECT_EQ(plus->text_height, 20);
}

TEST(Vision, FindPlusPrefersTheRingClosestToTheSearchLine)
{
    PlusScene s;
    s.image = Image(400, 90, WHITE);
    s.items = {item("搜索", 20, 30, 60, 50)};  // cy 40, band rows 16..64
    s.ring(200, 48, 10);
    s.cross(200, 48, 5);
    s.ring(300, 40, 10);
    s.cross(300, 40, 5);
    const auto plus = find_plus(s.image, s.items);
    ASSERT_TRUE(plus);
    EXPECT_EQ(plus->cx, 300);
}

TEST(Vision, FindPlusRejectsWhatIsNotACrossedGreyRing)
{
    struct Case {
        const char* what;
        void (*draw)(PlusScene&);
    };
    const Case cases[] = {
        {"ring without cross", [](PlusScene& s) { s.ring(300, 30, 10); }},
        {"filled disc", [](PlusScene& s) { s.disc(300, 30, 10); }},
        {"green ring with cross",
         [](PlusScene& s) {
             s.ring(300, 30, 10, Rgb{40, 160, 60});
             s.cross(300, 30, 5, Rgb{40, 160, 60});
         }},
        {"ring far too small",
         [](PlusScene& s) {
             s.ring(300, 30, 3);
             s.cross(300, 30, 1);
         }},
        {"no search text",
         [](PlusScene& s) {
             s.ring(300, 30, 10);
             s.cross(300, 30, 5);
             s.items = {item("微信", 20, 20, 60, 40)};
         }},
        {"band narrower than 4 pixels",
         [](PlusScene& s) {
             s.ring(300, 30, 10);
             s.cross(300, 30, 5);
             s.items = {item("搜索", 341, 20, 393, 40)};  // columns from 397 to 400
         }},
    };
    for (const auto& c : cases) {
        PlusScene s;
        c.draw(s);
        EXPECT_FALSE(find_plus(s.image, s.items)) << c.what;
    }
}

// A synthetic strip like the top of a chat list at a display scale: a search
// field holding "搜索" and, right of it, a mark drawn with anti-aliasing
// (4 x 4 samples per pixel) in the theme's glyph colour on its background.
struct Theme {
    const char* name;
    Rgb ground;
    Rgb field;
    Rgb glyph;
};
constexpr Theme LIGHT{"light", {247, 247, 247}, {226, 226, 226}, {88, 88, 88}};
constexpr Theme DARK{"dark", {47, 47, 47}, {60, 60, 60}, {171, 171, 171}};

struct ScaledStrip {
    double scale;
    Theme theme;
    Image image;
    std::vector<OcrItem> items;
    double cx;
    double cy;

    ScaledStrip(double s, Theme t)
        : scale(s), theme(t), image(static_cast<int>(220 * s), static_cast<int>(60 * s), t.ground), cx(170 * s + 0.37),
          cy(30 * s + 0.21)
    {
        image.fill(
            {static_cast<int>(10 * s), static_cast<int>(16 * s), static_cast<int>(140 * s), static_cast<int>(44 * s)},
            t.field);
        items = {item("搜索", 34 * s, 22 * s, 62 * s, 38 * s)};
    }

    // Paints the pixels where inside(x, y) holds for part of the samples.
    template <typename Inside> void paint(Inside inside)
    {
        for (int y = 0; y < image.height; ++y) {
            for (int x = 0; x < image.width; ++x) {
                int hits = 0;
                for (int i = 0; i < 16; ++i) {
                    hits += inside(x + (i % 4 + 0.5) / 4 - cx, y + (i / 4 + 0.5) / 4 - cy) ? 1 : 0;
                }
                if (hits == 0) {
                    continue;
                }
                const auto old = image.at(x, y);
                auto mix = [&](std::uint8_t from, std::uint8_t to) {
                    return static_cast<std::uint8_t>(std::lround(from + (to - from) * hits / 16.0));
                };
                image.set(x, y, Rgb{mix(old.r, theme.glyph.r), mix(old.g, theme.glyph.g), mix(old.b, theme.glyph.b)});
            }
        }
    }
    // Radius and arm in logical pixels at 100 %, stroke too.
    void ring(double radius, double stroke)
    {
        const double r = radius * scale;
        const double half = stroke * scale / 2;
        paint([=](double dx, double dy) { return std::abs(std::hypot(dx, dy) - r) <= half; });
    }
    void cross(double arm, double stroke)
    {
        const double a = arm * scale;
        const double half = stroke * scale / 2;
        paint([=](double dx, double dy) {
            return (std::abs(dx) <= half && std::abs(dy) <= a) || (std::abs(dy) <= half && std::abs(dx) <= a);
        });
    }
    void square(double side, double stroke)
    {
        const double h = side * scale / 2;
        const double half = stroke * scale / 2;
        paint([=](double dx, double dy) {
            const double d = std::max(std::abs(dx), std::abs(dy));
            return std::abs(d - h) <= half;
        });
    }
    void disc(double radius)
    {
        const double r = radius * scale;
        paint([=](double dx, double dy) { return std::hypot(dx, dy) <= r; });
    }
};

constexpr double SCALES[] = {1.0, 1.25, 1.5, 1.75, 2.0};

TEST(Vision, FindPlusFindsAntiAliasedRingsAtEveryScaleInBothThemes)
{
    const double strokes[] = {1.0, 1.4, 2.0};
    for (const Theme& theme : {LIGHT, DARK}) {
        for (double scale : SCALES) {
            for (double stroke : strokes) {
                ScaledStrip s(scale, theme);
                s.ring(10, stroke);
                s.cross(5, stroke);
                const auto plus = find_plus(s.image, s.items);
                const std::string where =
                    std::string(theme.name) + " at " + std::to_string(scale) + ", stroke " + std::to_string(stroke);
                ASSERT_TRUE(plus) << where;
                EXPECT_LE(std::abs(plus->cx - s.cx), 1.0) << where;
                EXPECT_LE(std::abs(plus->cy - s.cy), 1.0) << where;
            }
        }
    }
}

TEST(Vision, FindPlusSeesNoButtonInLookAlikesAtAnyScale)
{
    struct Case {
        const char* what;
        void (*draw)(ScaledStrip&);
    };
    const Case cases[] = {
        {"nothing", [](ScaledStrip&) {}},
        {"ring alone", [](ScaledStrip& s) { s.ring(10, 1.4); }},
        {"cross alone", [](ScaledStrip& s) { s.cross(5, 1.4); }},
        {"filled disc", [](ScaledStrip& s) { s.disc(10); }},
        {"square with a cross",
         [](ScaledStrip& s) {
             s.square(20, 1.4);
             s.cross(5, 1.4);
         }},
        {"ring with a dot",
         [](ScaledStrip& s) {
             s.ring(10, 1.4);
             s.disc(1.5);
         }},
    };
    for (const Theme& theme : {LIGHT, DARK}) {
        for (double scale : SCALES) {
            for (const auto& c : cases) {
                ScaledStrip s(scale, theme);
                c.draw(s);
                EXPECT_FALSE(find_plus(s.image, s.items)) << c.what << ", " << theme.name << " at " << scale;
            }
        }
    }
}

TEST(Vision, ContrastMaskTakesMarksOfEitherPolarityAgainstTheirOwnGround)
{
    Image img(64, 8, Rgb{40, 40, 40});
    img.fill({32, 0, 64, 8}, Rgb{240, 240, 240});
    img.set(5, 3, Rgb{200, 200, 200});  // light on dark
    img.set(40, 3, Rgb{90, 90, 90});    // dark on light
    img.set(10, 3, Rgb{70, 70, 70});    // too close to its ground
    img.set(50, 3, Rgb{220, 60, 60});   // coloured
    const Mask m = contrast_mask(img, {0, 0, 64, 8}, 48, 35);
    int set = 0;
    for (auto b : m.bits) {
        set += b;
    }
    EXPECT_EQ(set, 2);
    EXPECT_TRUE(m.at(5, 3));
    EXPECT_TRUE(m.at(40, 3));
}

TEST(Vision, BorderRowsNeedTheFraction)
{
    Image img(100, 10, WHITE);
    img.fill({0, 2, 75, 3}, Rgb{220, 220, 220});   // 75 % grey
    img.fill({0, 5, 70, 6}, Rgb{220, 220, 220});   // 70 %
    img.fill({0, 7, 100, 8}, Rgb{247, 247, 247});  // light, not below 246
    EXPECT_EQ(border_rows(img, 0, 10, 0, 100), (std::vector<int>{2}));
    EXPECT_EQ(border_rows(img, 0, 10, 0, 100, 248), (std::vector<int>{2, 7}));
    EXPECT_EQ(border_rows(img, 0, 10, 0, 100, 246, 0.7), (std::vector<int>{2, 5}));
    EXPECT_TRUE(border_rows(img, 3, 5, 0, 100).empty());
}

// A 600 x 400 white form with a label at rows 40..60 (height 20, centre 50).
struct FormScene {
    Image image{600, 400, WHITE};
    OcrItem label = item("备注", 60, 40, 100, 60);
    Rgb border{224, 224, 224};

    void line(int row, int thickness = 1) { image.fill({40, row, 560, row + thickness}, border); }
    // The dark theme: a dark ground, the box a shade lighter inside a light border.
    void dark(int box_top = -1, int box_bottom = -1)
    {
        image = Image(600, 400, Rgb{38, 38, 38});
        image.fill({60, 44, 100, 56}, Rgb{200, 200, 200});  // the label's strokes
        if (box_top >= 0) {
            image.fill({40, box_top, 560, box_bottom}, Rgb{44, 44, 44});
        }
        border = Rgb{70, 70, 70};
    }
};

TEST(Vision, FindBoxBelowTakesTheNearestOfTwoBoxes)
{
    FormScene s;
    s.line(90);
    s.line(130);
    s.line(160);
    s.line(200);
    EXPECT_EQ(find_box_below(s.image, s.label), (BoxBelow{300, 110, 90, 130}));
}

TEST(Vision, FindBoxBelowGroupsThickBorders)
{
    FormScene s;
    s.line(90, 2);   // rows 90, 91
    s.line(130, 3);  // rows 130..132
    EXPECT_EQ(find_box_below(s.image, s.label), (BoxBelow{300, 110, 91, 130}));
}

TEST(Vision, FindBoxBelowFindsTheBoxOnADarkForm)
{
    FormScene s;
    s.dark(90, 130);
    s.line(90);
    s.line(130);
    EXPECT_EQ(find_box_below(s.image, s.label), (BoxBelow{300, 110, 90, 130}));

    FormScene none;  // a shaded box without borders is no pair of lines
    none.dark(90, 130);
    EXPECT_FALSE(find_box_below(none.image, none.label));
}

TEST(Vision, FindBoxBelowGivesNoneWithoutABox)
{
    FormScene none;
    EXPECT_FALSE(find_box_below(none.image, none.label));

    FormScene tight;  // 20 rows apart, less than 1.2 label heights
    tight.line(90);
    tight.line(110);
    EXPECT_FALSE(find_box_below(tight.image, tight.label));

    FormScene far;  // beyond 12 label heights below the label
    far.line(300);
    far.line(340);
    EXPECT_FALSE(find_box_below(far.image, far.label));

    FormScene bottom;  // a label at the image's bottom leaves no rows
    bottom.label = item("备注", 60, 380, 100, 398);
    EXPECT_FALSE(find_box_below(bottom.image, bottom.label));
    EXPECT_FALSE(find_box_below(Image(), bottom.label));
}

// ---- reading in tiles

TEST(ReadingTiles, CoverTheAreaInTilesTheDetectorSeesWellWithOverlapsForALine)
{
    struct Case {
        platform::Rect area;
        std::size_t tiles;
    };
    const Case cases[] = {
        {{0, 0, 1920, 1080}, 1},      // an ordinary desktop or window: read as it is
        {{0, 0, 1920, 1920}, 1},      // exactly the limit
        {{0, 0, 2560, 1440}, 2},      //
        {{0, 0, 3840, 1080}, 3},      //
        {{-3840, 0, 1920, 1080}, 4},  // a monitor left of the primary and the primary
        {{0, -1440, 5120, 1440}, 8},  // two rows: a monitor above
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.area.width()) + "x" + std::to_string(c.area.height()));
        const auto tiles = reading_tiles(c.area);
        ASSERT_EQ(tiles.size(), c.tiles);
        for (const auto& t : tiles) {
            EXPECT_LE(t.width(), READ_TILE_MAX);
            EXPECT_LE(t.height(), READ_TILE_MAX);
            EXPECT_EQ(platform::intersect(t, c.area), t);
        }
        // Every point lies in a tile, and every stretch of READ_TILE_OVERLAP
        // along a row lies whole in one.
        for (int x = c.area.left; x + READ_TILE_OVERLAP <= c.area.right; x += 97) {
            for (int y = c.area.top; y < c.area.bottom; y += 101) {
                const bool whole = std::any_of(tiles.begin(), tiles.end(), [&](const platform::Rect& t) {
                    return t.contains({x, y}) && x + READ_TILE_OVERLAP <= t.right;
                });
                EXPECT_TRUE(whole) << x << "," << y;
            }
        }
    }
    EXPECT_TRUE(reading_tiles({0, 0, 0, 100}).empty());
}

// Reads one line wherever the image shows a dark run in row 10, as long as the
// image is no wider than the detector's comfort; counts its reads.
class RunReader final : public OcrEngine {
public:
    explicit RunReader(int* reads) : reads_(reads) {}
    std::vector<OcrItem> read(const Image& image) override
    {
        ++*reads_;
        std::vector<OcrItem> out;
        if (image.width > READ_TILE_MAX) {
            return out;
        }
        for (int x = 0; x < image.width; ++x) {
            if (image.at(x, 10).r < 128 && (x == 0 || image.at(x - 1, 10).r >= 128)) {
                int end = x;
                while (end < image.width && image.at(end, 10).r < 128) {
                    ++end;
                }
                const double l = x;
                const double r = end;
                out.push_back(make_item({PointF{l, 5}, PointF{r, 5}, PointF{r, 15}, PointF{l, 15}}, "line", 1.0));
            }
        }
        return out;
    }

private:
    int* reads_;
};

TEST(ReadingTiles, AWideImageIsReadTileByTileWithEachLineOnceInImagePixels)
{
    int reads = 0;
    RunReader reader(&reads);
    Image wide(5120, 40, {255, 255, 255});
    wide.fill({100, 8, 400, 12}, {0, 0, 0});    // in the first tile only
    wide.fill({1700, 8, 2000, 12}, {0, 0, 0});  // across the first seam, whole in the second tile
    wide.fill({4900, 8, 5000, 12}, {0, 0, 0});  // in the last tile only
    wide.fill({2100, 8, 3150, 12}, {0, 0, 0});  // in no tile whole: its pieces are all there is
    const auto items = ocr_tiled(reader, wide);
    std::vector<int> centres;
    for (const auto& item : items) {
        centres.push_back(item.cx);
    }
    // One line: left to right, as one read would list them.
    EXPECT_EQ(centres, (std::vector<int>{250, 1850, 2543, 2641, 4950}));
    EXPECT_EQ(reads, 4);

    reads = 0;
    Image ordinary(1920, 40, {255, 255, 255});
    ordinary.fill({1700, 8, 1800, 12}, {0, 0, 0});
    EXPECT_EQ(ocr_tiled(reader, ordinary).size(), 1u);
    EXPECT_EQ(reads, 1);
}

class FixedEngine final : public OcrEngine {
public:
    std::vector<OcrItem> read(const Image&) override
    {
        return {make_item({PointF{0, 0}, PointF{10, 0}, PointF{10, 10}, PointF{0, 10}}, "搜索", 1.0)};
    }
};

TEST(LazyOcrEngine, IsMadeAtTheFirstReadAndKept)
{
    int made = 0;
    LazyOcrEngine engine([&made] {
        ++made;
        return std::make_unique<FixedEngine>();
    });
    EXPECT_EQ(made, 0);
    const auto items = engine.read(Image(4, 4));
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].text, "搜索");
    EXPECT_EQ(items[0].cx, 5);
    engine.read(Image(4, 4));
    EXPECT_EQ(made, 1);
}

TEST(LazyOcrEngine, AnEngineThatCannotBeMadeFailsEachReadWithItsMessageUntilItCanBe)
{
    int made = 0;
    bool models_there = false;
    LazyOcrEngine engine([&]() -> std::unique_ptr<OcrEngine> {
        ++made;
        if (!models_there) {
            throw OcrError(OcrFailure::model_missing, "det.onnx");
        }
        return std::make_unique<FixedEngine>();
    });
    for (int i = 0; i < 2; ++i) {
        try {
            engine.read(Image(4, 4));
            FAIL() << "no OcrError";
        } catch (const OcrError& e) {
            EXPECT_STREQ(e.what(), "找不到文字识别模型：det.onnx");
        }
    }
    models_there = true;
    EXPECT_EQ(engine.read(Image(4, 4)).size(), 1u);
    EXPECT_EQ(made, 3);
}

}  // namespace
}  // namespace nivora::wechat
