#pragma once

#include "sim/sim_desktop.h"

#include <QImage>
#include <QWidget>

// "模拟微信": the simulated client's windows, drawn live, with the user's
// clicks passed into them as the person at the machine.
namespace nivora::app {

class DemoWindow : public QWidget {
public:
    explicit DemoWindow(platform::sim::SimDesktop& desktop, QWidget* parent = nullptr);

    // The screen area shown: every visible window together.
    platform::Rect shown_area();
    void refresh();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::optional<platform::Point> to_screen(QPointF p) const;

    platform::sim::SimDesktop& desktop_;
    QImage image_;
    platform::Rect area_;
    QRectF target_;
};

}  // namespace nivora::app
