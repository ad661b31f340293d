#include "ui/charts.h"

#include "ui/qt_support.h"
#include "ui/theme.h"
#include "utils/random.h"

#include <QImage>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <numeric>

namespace nivora::ui {
namespace {

constexpr int FULL_CIRCLE = 360 * 16;

// The widget as a screen of the given scale would show it.
QImage render(QWidget& widget, double scale)
{
    QImage image(widget.size() * scale, QImage::Format_ARGB32);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    // Without the window's own background: what the card paints, alone.
    widget.render(&image, {}, {}, QWidget::DrawChildren);
    return image;
}

// The colour at a logical point of an image of any scale.
QColor at(const QImage& image, QPointF point)
{
    const double scale = image.devicePixelRatio();
    return image.pixelColor(static_cast<int>(point.x() * scale), static_cast<int>(point.y() * scale));
}

// Pixels of a logical box whose colour passes the test.
template <typename F> int pixels(const QImage& image, QRectF box, F test)
{
    const double scale = image.devicePixelRatio();
    const QRect device = QRectF(box.topLeft() * scale, box.size() * scale).toAlignedRect() & image.rect();
    int n = 0;
    for (int y = device.top(); y <= device.bottom(); ++y) {
        for (int x = device.left(); x <= device.right(); ++x) {
            n += test(image.pixelColor(x, y)) ? 1 : 0;
        }
    }
    return n;
}

// Anything drawn on the card.
int ink(const QImage& image, QRectF box)
{
    return pixels(image, box, [](const QColor& c) { return c != QColor(theme::CARD_BG); });
}

int of_colour(const QImage& image, QRectF box, const QColor& colour)
{
    return pixels(image, box, [&colour](const QColor& c) { return c == colour; });
}

class ChartsTest : public ::testing::Test {
protected:
    QApplication& qt = test::qt_app();
};

TEST(RingSweeps, MakeAFullCircleInShareOfEachValue)
{
    struct Case {
        std::vector<long long> values;
        std::vector<int> want;
    } cases[] = {
        {{}, {}},
        {{0, 0}, {}},
        {{7}, {FULL_CIRCLE}},
        {{0, 5}, {0, FULL_CIRCLE}},
        {{-3, 3}, {0, FULL_CIRCLE}},
        {{1, 3}, {1440, 4320}},
        {{1, 1, 1}, {1920, 1920, 1920}},
        // 5760 / 7 = 822.86: six get the remainder, the first ones on a tie.
        {{1, 1, 1, 1, 1, 1, 1}, {823, 823, 823, 823, 823, 823, 822}},
        // 2 / 3 of 5760 = 3840 exactly; a tiny share still gets its whole sixteenths.
        {{1, 1000}, {6, 5754}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ring_sweeps(c.values), c.want) << c.values.size();
    }

    utils::Random random(7);
    for (int round = 0; round < 500; ++round) {
        std::vector<long long> values(static_cast<std::size_t>(random.randint(1, 8)));
        long long total = 0;
        for (long long& v : values) {
            v = random.chance(0.2) ? 0 : random.randint(1, round % 2 == 0 ? 50 : 5000000);
            total += v;
        }
        const std::vector<int> sweeps = ring_sweeps(values);
        if (total == 0) {
            ASSERT_TRUE(sweeps.empty());
            continue;
        }
        ASSERT_EQ(std::accumulate(sweeps.begin(), sweeps.end(), 0), FULL_CIRCLE) << round;
        for (std::size_t i = 0; i < values.size(); ++i) {
            const double exact = static_cast<double>(values[i]) * FULL_CIRCLE / static_cast<double>(total);
            ASSERT_LT(std::abs(sweeps[i] - exact), 1.0) << round << " " << i;
        }
    }
}

std::vector<Bar> bars_of(const std::vector<long long>& values)
{
    std::vector<Bar> bars;
    for (std::size_t i = 0; i < values.size(); ++i) {
        bars.push_back({QString::number(i + 1), values[i], QString("第 %1 天 %2 个").arg(i + 1).arg(values[i])});
    }
    return bars;
}

TEST_F(ChartsTest, BarsStandOnRoundTicksInProportionToTheirCounts)
{
    struct Case {
        std::vector<long long> values;
        QSize size;
        CountAxis axis;
    } cases[] = {
        {std::vector<long long>(30, 0), {828, 330}, {5, 1}},
        {{3}, {300, 220}, {5, 1}},
        {{19, 20, 0, 41, 1, 2, 0, 25}, {828, 330}, {50, 10}},
        {{1234, 7, 0}, {400, 240}, {1500, 500}},
    };
    for (const Case& c : cases) {
        BarChart chart(nullptr);
        chart.resize(c.size);
        chart.set_bars(bars_of(c.values), QColor(theme::PRIMARY));
        const BarLayout layout = chart.layout_now();
        SCOPED_TRACE(c.values.size());
        EXPECT_EQ(layout.axis, c.axis);
        EXPECT_TRUE(QRectF(chart.rect()).contains(layout.plot));

        // Ticks at even steps from the bottom of the plot to its top.
        ASSERT_EQ(static_cast<int>(layout.tick_y.size()), c.axis.tick_count());
        EXPECT_DOUBLE_EQ(layout.tick_y.front(), layout.plot.bottom());
        EXPECT_NEAR(layout.tick_y.back(), layout.plot.top(), 1e-9);
        const double pixels_per_count = layout.plot.height() / static_cast<double>(c.axis.top);
        for (std::size_t i = 1; i < layout.tick_y.size(); ++i) {
            EXPECT_NEAR(layout.tick_y[i - 1] - layout.tick_y[i], pixels_per_count * c.axis.step, 1e-9);
        }

        // Equal bars in order, on the axis, as tall as their counts.
        ASSERT_EQ(layout.bars.size(), c.values.size());
        for (std::size_t i = 0; i < layout.bars.size(); ++i) {
            const QRectF& bar = layout.bars[i];
            EXPECT_NEAR(bar.height(), pixels_per_count * static_cast<double>(c.values[i]), 1e-9) << i;
            EXPECT_DOUBLE_EQ(bar.bottom(), layout.plot.bottom()) << i;
            EXPECT_NEAR(bar.width(), layout.bars.front().width(), 1e-9) << i;
            EXPECT_GT(bar.width(), 0) << i;
            EXPECT_GE(bar.left(), layout.plot.left()) << i;
            EXPECT_LE(bar.right(), layout.plot.right() + 1e-9) << i;
            if (i > 0) {
                EXPECT_GT(bar.left(), layout.bars[i - 1].right()) << "a gap between bars " << i;
            }
        }
    }
}

TEST_F(ChartsTest, DayLabelsThinOutWhenTheyWouldTouch)
{
    BarChart chart(nullptr);
    std::vector<Bar> bars = bars_of(std::vector<long long>(30, 1));
    chart.set_bars(bars, QColor(theme::PRIMARY));
    chart.resize(828, 330);
    EXPECT_EQ(chart.layout_now().label_every, 1) << "room for all thirty at the view's size";
    chart.resize(200, 220);
    const BarLayout narrow = chart.layout_now();
    EXPECT_GT(narrow.label_every, 1);
    const double column = narrow.plot.width() / 30;
    EXPECT_GT(column * narrow.label_every, QFontMetricsF(theme::font(theme::HINT)).horizontalAdvance("30"));
    EXPECT_TRUE(narrow.shows_label(29)) << "the latest day keeps its label";
    int shown = 0;
    for (std::size_t i = 0; i < 30; ++i) {
        shown += narrow.shows_label(i) ? 1 : 0;
    }
    EXPECT_EQ(shown, (29 / narrow.label_every) + 1);
}

TEST_F(ChartsTest, APointFindsTheBarOfItsColumn)
{
    BarChart chart(nullptr);
    chart.resize(600, 300);
    chart.set_bars(bars_of({4, 0, 9}), QColor(theme::PRIMARY));
    const BarLayout layout = chart.layout_now();
    const double middle = layout.plot.center().y();
    struct Case {
        QPointF point;
        int want;
    } cases[] = {
        {{layout.bars[0].center().x(), middle}, 0},
        {{layout.bars[1].center().x(), middle}, 1},                   // a day without requests still tells its count
        {{layout.bars[2].right() + 1, layout.plot.bottom() + 4}, 2},  // beside the bar, on its label
        {{layout.plot.left() - 2, middle}, -1},                       // on the axis labels
        {{layout.bars[0].center().x(), layout.plot.top() - 2}, -1},   // above the plot, in the title's way
    };
    for (const Case& c : cases) {
        EXPECT_EQ(chart.bar_at(c.point), c.want) << c.point.x() << "," << c.point.y();
    }
    EXPECT_EQ(chart.bars()[1].tip, "第 2 天 0 个");
}

TEST_F(ChartsTest, BarsAreDrawnWhereTheLayoutPutsThemAtEveryScale)
{
    BarChart chart(nullptr);
    chart.resize(600, 300);
    chart.set_title("每天发出的申请");
    const QColor colour(theme::PRIMARY);
    chart.set_bars(bars_of({10, 0, 41, 25}), colour);
    const BarLayout layout = chart.layout_now();
    for (const double scale : {1.0, 1.5, 2.0}) {
        const QImage image = render(chart, scale);
        for (std::size_t i = 0; i < layout.bars.size(); ++i) {
            const QRectF& bar = layout.bars[i];
            const double x = bar.center().x();
            EXPECT_NE(at(image, {x, bar.top() - 2}), colour) << scale << " above bar " << i;
            if (bar.height() > 0) {
                EXPECT_EQ(at(image, {x, bar.top() + 2}), colour) << scale << " top of bar " << i;
                EXPECT_EQ(at(image, {x, bar.bottom() - 2}), colour) << scale << " foot of bar " << i;
            }
        }
        EXPECT_EQ(at(image, {1, 1}).alpha(), 0) << "rounded corner shows the window behind";
        EXPECT_EQ(at(image, {20, 150}), QColor(theme::CARD_BG));
    }
}

// A point of the ring's band at a clockwise angle from twelve o'clock.
QPointF on_band(const RingLayout& layout, double degrees)
{
    const double radius = (layout.outer.width() + layout.inner.width()) / 4;
    const double a = degrees * std::numbers::pi / 180;
    return layout.outer.center() + QPointF(radius * std::sin(a), -radius * std::cos(a));
}

TEST_F(ChartsTest, RingSlicesRunClockwiseFromTwelveWithTheirLegend)
{
    RingChart chart(nullptr);
    chart.resize(400, 220);
    const QColor red("#DC2626"), blue("#2563EB"), green("#16A34A");
    // A quarter, nothing and three quarters: the empty slice keeps its legend entry only.
    chart.set_slices({{"失败 1", 1, red}, {"已是好友 0", 0, green}, {"已发送申请 3", 3, blue}});
    ASSERT_FALSE(chart.empty());
    const RingLayout layout = chart.layout_now();
    EXPECT_NEAR(layout.inner.width() / layout.outer.width(), 0.45 / 0.7, 1e-9);
    EXPECT_GE(layout.outer.left(), 0);
    EXPECT_LT(layout.outer.right(), layout.legend.left()) << "the ring keeps clear of the legend";
    EXPECT_LE(layout.legend.right(), chart.width());
    for (const double scale : {1.0, 2.0}) {
        const QImage image = render(chart, scale);
        for (const double degrees : {10.0, 45.0, 80.0}) {
            EXPECT_EQ(at(image, on_band(layout, degrees)), red) << scale << " at " << degrees;
        }
        for (const double degrees : {100.0, 180.0, 270.0, 350.0}) {
            EXPECT_EQ(at(image, on_band(layout, degrees)), blue) << scale << " at " << degrees;
        }
        EXPECT_EQ(at(image, layout.outer.center()), QColor(theme::CARD_BG)) << "the hole";
        EXPECT_EQ(of_colour(image, layout.outer, green), 0) << "nothing drawn for nothing";
        const std::array<QColor, 3> legend = {red, green, blue};
        for (std::size_t row = 0; row < legend.size(); ++row) {
            const double middle = layout.legend.top() + layout.legend_row * (static_cast<double>(row) + 0.5);
            EXPECT_EQ(at(image, {layout.legend.left() + 4, middle}), legend[row]) << scale << " legend " << row;
        }
    }
}

TEST_F(ChartsTest, EmptyChartsSayNoDataInsteadOfDrawing)
{
    BarChart bars(nullptr);
    bars.resize(600, 300);
    bars.set_bars(bars_of(std::vector<long long>(30, 0)), QColor(theme::PRIMARY));
    RingChart ring(nullptr);
    ring.resize(400, 220);
    ring.set_slices({{"首个号码 0", 0, QColor(theme::CARD_BORDER)}, {"换号 0", 0, QColor(theme::STATE_PAUSED)}});
    RingChart nothing(nullptr);
    nothing.resize(400, 220);
    nothing.set_slices({});

    // Where a ring's legend would stand.
    const QRectF legend_side(280, 50, 110, 160);
    struct Case {
        ChartCard* chart;
        QRectF note;    // where the note stands
        QColor absent;  // a colour only the chart's data would draw
        QRectF blank;   // nothing at all drawn here
    } cases[] = {
        {&bars, bars.layout_now().plot, QColor(theme::PRIMARY), {}},
        {&ring, ring.layout_now().outer, QColor(theme::STATE_PAUSED), legend_side},
        {&nothing, nothing.layout_now().outer, QColor(theme::STATE_PAUSED), legend_side},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(c.chart->empty());
        const QImage image = render(*c.chart, 1.0);
        const QPointF centre = c.note.center();
        EXPECT_GT(ink(image, QRectF(centre - QPointF(20, 8), QSizeF(40, 16))), 20) << "the note is written";
        EXPECT_EQ(of_colour(image, image.rect(), c.absent), 0);
        EXPECT_EQ(ink(image, c.blank), 0);
    }
    EXPECT_EQ(bars.axis(), (CountAxis{5, 1})) << "the axis stays, from 0 to 5";
    EXPECT_TRUE(ring.layout_now().legend.isEmpty()) << "no legend without a slice";
}

}  // namespace
}  // namespace nivora::ui
