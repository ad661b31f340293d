#include "demo/demo_window.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include <algorithm>

namespace nivora::demo {

namespace {
constexpr int GAP = 12;
}  // namespace

DemoLayout place_beside(const QRect& main, const QRect& work, QSize demo, QSize demo_min)
{
    QPoint main_at = main.topLeft();
    int room_right = work.x() + work.width() - (main.x() + main.width()) - GAP;
    int room_left = main.x() - work.x() - GAP;
    if (room_right < demo.width() && room_left < demo.width()) {
        // Neither side has room as it stands: the main window moves to the
        // left edge and the demo takes what is left on the right.
        main_at.setX(work.x());
        room_right = work.width() - main.width() - GAP;
        room_left = 0;
    }
    const bool right = room_right >= room_left;
    const int width = std::max(demo_min.width(), std::min(demo.width(), right ? room_right : room_left));
    const int height = std::max(demo_min.height(), std::min(demo.height(), work.y() + work.height() - main_at.y()));
    const int x = right ? main_at.x() + main.width() + GAP : main_at.x() - GAP - width;
    return {main_at, QRect(x, main_at.y(), width, height)};
}

DemoWindow::DemoWindow(sim::SimDesktop& desktop, QWidget* parent) : QWidget(parent), desktop_(desktop)
{
    setWindowTitle("模拟微信");
    setMinimumSize(480, 340);
    resize(800, 590);
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, [this] { refresh(); });
    timer->start(200);
    refresh();
}

platform::Rect DemoWindow::shown_area()
{
    std::optional<platform::Rect> all;
    for (auto w : desktop_.top_windows()) {
        if (!desktop_.is_visible(w) || desktop_.is_minimized(w)) {
            continue;
        }
        if (auto r = desktop_.window_rect(w)) {
            all = all ? platform::unite(*all, *r) : *r;
        }
    }
    platform::Rect area = all.value_or(platform::Rect{0, 0, 1024, 720});
    return platform::intersect(area, desktop_.virtual_screen());
}

void DemoWindow::refresh()
{
    try {
        area_ = shown_area();
        if (area_.empty()) {
            return;
        }
        const platform::Image shot = desktop_.capture(area_);
        image_ = QImage(shot.rgb.data(), shot.width, shot.height, shot.width * 3, QImage::Format_RGB888).copy();
    } catch (const std::exception&) {
        // A frame that cannot be drawn is skipped.
    }
    update();
}

void DemoWindow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor("#3A6EA5"));
    if (image_.isNull()) {
        return;
    }
    const QSizeF fitted = QSizeF(image_.size()).scaled(size(), Qt::KeepAspectRatio);
    target_ = QRectF(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(target_, image_);
}

std::optional<platform::Point> DemoWindow::to_screen(QPointF p) const
{
    if (!target_.contains(p) || image_.isNull()) {
        return std::nullopt;
    }
    const double fx = (p.x() - target_.x()) / target_.width();
    const double fy = (p.y() - target_.y()) / target_.height();
    return platform::Point{area_.left + static_cast<int>(fx * area_.width()),
                           area_.top + static_cast<int>(fy * area_.height())};
}

void DemoWindow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        if (auto at = to_screen(event->position())) {
            desktop_.user_press(*at);
            refresh();
        }
    }
}

void DemoWindow::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        desktop_.user_release();
    }
}

}  // namespace nivora::demo
