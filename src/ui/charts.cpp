#include "ui/charts.h"

#include "ui/theme.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace nivora::ui {

namespace {

constexpr double CARD_RADIUS = 8;
constexpr double PADDING = 12;
constexpr double TITLE_GAP = 8;
constexpr double LABEL_GAP = 6;
constexpr double BAR_SHARE = 0.7;  // of a day's column; the rest is the gap between bars
constexpr double MARKER = 9;       // a legend entry's colour square
constexpr double LEGEND_ROW_GAP = 10;
constexpr double RING_SHARE = 0.8;  // of the room beside the legend
constexpr double HOLE_SHARE = 0.45 / 0.7;
constexpr int FULL_CIRCLE = 360 * 16;

QPen hairline(const char* color)
{
    QPen pen{QColor(color)};
    pen.setWidth(0);  // cosmetic: one device pixel
    return pen;
}

}  // namespace

CountAxis count_axis(long long largest)
{
    if (largest <= COUNT_AXIS_MAX_STEPS) {
        return {COUNT_AXIS_MAX_STEPS, 1};
    }
    for (long long power = 1;; power *= 10) {
        for (const long long factor : {1LL, 2LL, 5LL}) {
            const long long step = factor * power;
            const long long steps = largest / step + (largest % step != 0 ? 1 : 0);
            if (steps <= COUNT_AXIS_MAX_STEPS) {
                return {steps * step, step};
            }
        }
    }
}

ChartCard::ChartCard(QWidget* parent) : QWidget(parent) { setMinimumSize(200, 220); }

void ChartCard::set_title(const QString& title)
{
    title_ = title;
    update();
}

QRectF ChartCard::body() const
{
    const double title_height = QFontMetricsF(theme::font(theme::SECTION)).height();
    return QRectF(rect()).adjusted(PADDING, PADDING + title_height + TITLE_GAP, -PADDING, -PADDING);
}

void ChartCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(theme::CARD_BG));
    p.drawRoundedRect(QRectF(rect()), CARD_RADIUS, CARD_RADIUS);

    const QFont title_font = theme::font(theme::SECTION);
    const QFontMetricsF title_metrics(title_font);
    const QRectF title_box(PADDING, PADDING, width() - 2 * PADDING, title_metrics.height());
    p.setFont(title_font);
    p.setPen(QColor(theme::TEXT));
    p.drawText(title_box, Qt::AlignCenter, title_metrics.elidedText(title_, Qt::ElideRight, title_box.width()));

    paint_chart(p);
    if (empty()) {
        p.setFont(theme::font(theme::BODY));
        p.setPen(QColor(theme::TEXT_MUTED));
        p.drawText(note_area(), Qt::AlignCenter, NO_DATA_TEXT);
    }
}

BarChart::BarChart(QWidget* parent) : ChartCard(parent) { setMouseTracking(true); }

void BarChart::set_bars(std::vector<Bar> bars, const QColor& color)
{
    bars_ = std::move(bars);
    color_ = color;
    long long largest = 0;
    for (const Bar& bar : bars_) {
        largest = std::max(largest, bar.value);
    }
    axis_ = count_axis(largest);
    update();
}

bool BarChart::empty() const
{
    return std::none_of(bars_.begin(), bars_.end(), [](const Bar& bar) { return bar.value > 0; });
}

BarLayout BarChart::layout_now() const
{
    const QFontMetricsF metrics(theme::font(theme::HINT));
    const QRectF area = body();
    const double label_width = metrics.horizontalAdvance(QString::number(axis_.top));
    BarLayout out;
    out.axis = axis_;
    // Half a label's height on top keeps the top tick's label inside the card.
    out.plot = area.adjusted(label_width + LABEL_GAP, metrics.height() / 2, 0, -(metrics.height() + LABEL_GAP));
    const double per_count = out.plot.height() / static_cast<double>(axis_.top);
    for (long long tick = 0; tick <= axis_.top; tick += axis_.step) {
        out.tick_y.push_back(out.plot.bottom() - static_cast<double>(tick) * per_count);
    }
    if (bars_.empty()) {
        return out;
    }
    const double column = out.plot.width() / static_cast<double>(bars_.size());
    double widest = 0;
    for (std::size_t i = 0; i < bars_.size(); ++i) {
        const double value = static_cast<double>(std::max(0LL, bars_[i].value));
        const double left = out.plot.left() + column * (static_cast<double>(i) + (1 - BAR_SHARE) / 2);
        out.bars.emplace_back(left, out.plot.bottom() - value * per_count, column * BAR_SHARE, value * per_count);
        widest = std::max(widest, metrics.horizontalAdvance(bars_[i].label));
    }
    out.label_every = std::max(1, static_cast<int>(std::ceil((widest + LABEL_GAP) / column)));
    return out;
}

int BarChart::bar_at(QPointF point) const
{
    const BarLayout layout = layout_now();
    if (bars_.empty() || point.y() < layout.plot.top() || point.y() > body().bottom() ||
        point.x() < layout.plot.left() || point.x() >= layout.plot.right()) {
        return -1;
    }
    const double column = layout.plot.width() / static_cast<double>(bars_.size());
    const auto index = static_cast<std::size_t>((point.x() - layout.plot.left()) / column);
    return index < bars_.size() ? static_cast<int>(index) : -1;
}

bool BarChart::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int index = bar_at(help->pos());
        if (index >= 0 && !bars_[static_cast<std::size_t>(index)].tip.isEmpty()) {
            QToolTip::showText(help->globalPos(), bars_[static_cast<std::size_t>(index)].tip, this);
        } else {
            QToolTip::hideText();
            event->ignore();
        }
        return true;
    }
    return ChartCard::event(event);
}

void BarChart::paint_chart(QPainter& p) const
{
    const BarLayout layout = layout_now();
    const QFont label_font = theme::font(theme::HINT);
    const double label_height = QFontMetricsF(label_font).height();
    p.setFont(label_font);

    // Lines and bars unsmoothed: sharp edges at every screen scale.
    p.setRenderHint(QPainter::Antialiasing, false);
    for (std::size_t i = 0; i < layout.tick_y.size(); ++i) {
        const double y = layout.tick_y[i];
        p.setPen(hairline(theme::CARD_BORDER));
        p.drawLine(QPointF(layout.plot.left(), y), QPointF(layout.plot.right(), y));
        p.setPen(QColor(theme::TEXT_MUTED));
        const QRectF label(0, y - label_height / 2, layout.plot.left() - LABEL_GAP, label_height);
        p.drawText(label, Qt::AlignRight | Qt::AlignVCenter,
                   QString::number(static_cast<long long>(i) * layout.axis.step));
    }
    p.setPen(hairline(theme::CARD_BORDER));
    p.drawLine(layout.plot.topLeft(), layout.plot.bottomLeft());

    p.setPen(Qt::NoPen);
    p.setBrush(color_);
    for (const QRectF& bar : layout.bars) {
        if (bar.height() > 0) {
            p.drawRect(bar);
        }
    }
    p.setPen(QColor(theme::TEXT_MUTED));
    for (std::size_t i = 0; i < layout.bars.size(); ++i) {
        if (!layout.shows_label(i)) {
            continue;
        }
        const QRectF& bar = layout.bars[i];
        const QRectF label(bar.center().x() - 50, layout.plot.bottom() + LABEL_GAP / 2, 100, label_height);
        p.drawText(label, Qt::AlignHCenter | Qt::AlignTop, bars_[i].label);
    }
    p.setRenderHint(QPainter::Antialiasing, true);
}

std::vector<int> ring_sweeps(const std::vector<long long>& values)
{
    long long total = 0;
    for (const long long v : values) {
        total += std::max(0LL, v);
    }
    if (total == 0) {
        return {};
    }
    std::vector<int> sweeps;
    std::vector<long long> remainders;
    int handed = 0;
    for (const long long v : values) {
        const long long share = std::max(0LL, v) * FULL_CIRCLE;
        sweeps.push_back(static_cast<int>(share / total));
        remainders.push_back(share % total);
        handed += sweeps.back();
    }
    std::vector<std::size_t> order(values.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&remainders](std::size_t a, std::size_t b) { return remainders[a] > remainders[b]; });
    for (std::size_t k = 0; handed < FULL_CIRCLE; ++k, ++handed) {
        ++sweeps[order[k]];
    }
    return sweeps;
}

RingChart::RingChart(QWidget* parent) : ChartCard(parent) {}

void RingChart::set_slices(std::vector<RingSlice> slices)
{
    slices_ = std::move(slices);
    update();
}

bool RingChart::empty() const
{
    return std::none_of(slices_.begin(), slices_.end(), [](const RingSlice& slice) { return slice.value > 0; });
}

RingLayout RingChart::layout_now() const
{
    const QFontMetricsF metrics(theme::font(theme::SMALL));
    const QRectF area = body();
    RingLayout out;
    out.legend_row = std::max(metrics.height(), MARKER) + LEGEND_ROW_GAP;
    double widest = 0;
    for (const RingSlice& slice : slices_) {
        widest = std::max(widest, metrics.horizontalAdvance(slice.label));
    }
    const double legend_width = empty() ? 0 : MARKER + LABEL_GAP + widest;
    const double legend_height = out.legend_row * static_cast<double>(empty() ? 0 : slices_.size());
    out.legend =
        QRectF(area.right() - legend_width, area.center().y() - legend_height / 2, legend_width, legend_height);
    const QRectF room(area.left(), area.top(), std::max(0.0, area.width() - legend_width - PADDING), area.height());
    const double diameter = RING_SHARE * std::min(room.width(), room.height());
    out.outer = QRectF(room.center().x() - diameter / 2, room.center().y() - diameter / 2, diameter, diameter);
    const double hole = diameter * HOLE_SHARE;
    out.inner = QRectF(room.center().x() - hole / 2, room.center().y() - hole / 2, hole, hole);
    return out;
}

void RingChart::paint_chart(QPainter& p) const
{
    if (empty()) {
        return;
    }
    const RingLayout layout = layout_now();
    std::vector<long long> values;
    for (const RingSlice& slice : slices_) {
        values.push_back(slice.value);
    }
    const std::vector<int> sweeps = ring_sweeps(values);
    // A thin gap between neighbours, as on a cut cake; a lone slice has no seam.
    const bool seams = std::count_if(sweeps.begin(), sweeps.end(), [](int s) { return s > 0; }) > 1;
    p.setPen(seams ? QPen(QColor(theme::CARD_BG), 1.5) : QPen(Qt::NoPen));
    double start = 90;  // clockwise from twelve o'clock
    for (std::size_t i = 0; i < slices_.size(); ++i) {
        if (sweeps[i] == 0) {
            continue;
        }
        const double sweep = sweeps[i] / 16.0;
        QPainterPath path;
        path.arcMoveTo(layout.outer, start);
        path.arcTo(layout.outer, start, -sweep);
        path.arcTo(layout.inner, start - sweep, sweep);
        path.closeSubpath();
        p.setBrush(slices_[i].color);
        p.drawPath(path);
        start -= sweep;
    }

    const QFontMetricsF metrics(theme::font(theme::SMALL));
    p.setFont(theme::font(theme::SMALL));
    for (std::size_t i = 0; i < slices_.size(); ++i) {
        const double top = layout.legend.top() + layout.legend_row * static_cast<double>(i);
        const double middle = top + layout.legend_row / 2;
        p.setPen(Qt::NoPen);
        p.setBrush(slices_[i].color);
        p.drawRect(QRectF(layout.legend.left(), middle - MARKER / 2, MARKER, MARKER));
        p.setPen(QColor(theme::SECONDARY_TEXT));
        p.drawText(QRectF(layout.legend.left() + MARKER + LABEL_GAP, middle - metrics.height() / 2,
                          layout.legend.width() - MARKER - LABEL_GAP, metrics.height()),
                   Qt::AlignLeft | Qt::AlignVCenter, slices_[i].label);
    }
}

}  // namespace nivora::ui
