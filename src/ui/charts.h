#pragma once

#include <QColor>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <vector>

// Small charts drawn with QPainter on a card of the theme: daily counts as
// bars and shares as a ring. Geometry is computed apart from painting, in
// logical pixels, so that tests can check it and every screen scale draws
// the same picture.
namespace nivora::ui {

// A count axis from 0: a step of 1, 2 or 5 times a power of ten (never below
// 1, so every label is a whole count), at most COUNT_AXIS_MAX_STEPS steps,
// and the first top at or above the largest value. An axis without values
// reads 0 to 5.
inline constexpr long long COUNT_AXIS_MAX_STEPS = 5;
struct CountAxis {
    long long top = 0;
    long long step = 1;

    int tick_count() const { return static_cast<int>(top / step) + 1; }
    bool operator==(const CountAxis&) const = default;
};
CountAxis count_axis(long long largest);

// Shown in a chart that has nothing to show.
inline constexpr const char* NO_DATA_TEXT = "暂无数据";

// The card, its title and the note of an empty chart, shared by both charts.
class ChartCard : public QWidget {
public:
    explicit ChartCard(QWidget* parent);

    void set_title(const QString& title);
    const QString& title() const { return title_; }
    // Nothing to show: the chart says NO_DATA_TEXT instead.
    virtual bool empty() const = 0;

protected:
    // Where the chart itself goes: the card without its padding and title.
    QRectF body() const;
    // Paints the card and title, then the chart or the note in `note_area`.
    void paintEvent(QPaintEvent* event) override;
    virtual void paint_chart(QPainter& p) const = 0;
    virtual QRectF note_area() const { return body(); }

private:
    QString title_;
};

struct Bar {
    QString label;  // under the bar
    long long value = 0;
    QString tip;  // shown on hover
};

// Where the bar chart's parts lie at a size, in logical pixels.
struct BarLayout {
    QRectF plot;
    CountAxis axis;
    std::vector<QRectF> bars;    // one per value; no height for 0
    std::vector<double> tick_y;  // from 0 upwards
    int label_every = 1;         // labels that would touch are thinned out

    // Thinned out from the last bar back, so that the latest keeps its label.
    bool shows_label(std::size_t i) const
    {
        return i < bars.size() && (bars.size() - 1 - i) % static_cast<std::size_t>(label_every) == 0;
    }
};

class BarChart final : public ChartCard {
public:
    explicit BarChart(QWidget* parent);

    void set_bars(std::vector<Bar> bars, const QColor& color);
    const std::vector<Bar>& bars() const { return bars_; }
    const CountAxis& axis() const { return axis_; }
    bool empty() const override;
    BarLayout layout_now() const;
    // The bar under a point (its whole column counts), or -1.
    int bar_at(QPointF point) const;

protected:
    bool event(QEvent* event) override;
    void paint_chart(QPainter& p) const override;
    QRectF note_area() const override { return layout_now().plot; }

private:
    std::vector<Bar> bars_;
    QColor color_;
    CountAxis axis_ = count_axis(0);
};

struct RingSlice {
    QString label;  // in the legend, with its count
    long long value = 0;
    QColor color;
};

// Each value's sweep in 1/16 degree (QPainter's unit), the remainders handed
// out largest first so that the sweeps of a non-empty ring make exactly 360°.
// All zero (or nothing): no sweeps.
std::vector<int> ring_sweeps(const std::vector<long long>& values);

struct RingLayout {
    QRectF outer;  // the ring's bounding square
    QRectF inner;  // its hole
    QRectF legend;
    double legend_row = 0;  // one legend entry's height
};

class RingChart final : public ChartCard {
public:
    explicit RingChart(QWidget* parent);

    void set_slices(std::vector<RingSlice> slices);
    const std::vector<RingSlice>& slices() const { return slices_; }
    bool empty() const override;
    RingLayout layout_now() const;

protected:
    void paint_chart(QPainter& p) const override;

private:
    std::vector<RingSlice> slices_;
};

}  // namespace nivora::ui
