#pragma once

#include "sim/sim_desktop.h"

#include <QImage>
#include <QRect>
#include <QWidget>

// "模拟微信": the simulated client's windows, drawn live, with the user's
// clicks passed into them as the person at the machine.
namespace nivora::demo {

// Where the main window and "模拟微信" go, side by side without overlap: the
// simulated WeChat never covers the main window's controls (Start).
struct DemoLayout {
    QPoint main_top_left;  // the main window's frame
    QRect demo;            // the demo window's frame
};
// `main` is the main window's frame, `work` the screen's work area; the demo
// window shrinks towards `demo_min` when the room beside the main window is short.
DemoLayout place_beside(const QRect& main, const QRect& work, QSize demo, QSize demo_min);

class DemoWindow : public QWidget {
public:
    explicit DemoWindow(sim::SimDesktop& desktop, QWidget* parent = nullptr);

    // The screen area shown: every visible window together.
    platform::Rect shown_area();
    void refresh();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::optional<platform::Point> to_screen(QPointF p) const;

    sim::SimDesktop& desktop_;
    QImage image_;
    platform::Rect area_;
    QRectF target_;
};

}  // namespace nivora::demo
