#pragma once

#include <optional>

class QBoxLayout;
class QScrollArea;
class QWidget;

namespace nivora::platform {
class Desktop;
}

// The main window's size and height split: it opens fitted to the work area;
// the parameters take their natural height when they fit and the status
// panel the rest, else the parameters scroll. Re-layouts are coalesced.
namespace nivora::ui {

class WindowFit {
public:
    WindowFit(QWidget& window, QBoxLayout& root, QScrollArea& body, QWidget& bottom, QWidget& footer,
              platform::Desktop& system);

    // Sizes, places and shows the window once.
    void fit_to_screen();
    // One re-balance after the pending events, however often asked.
    void schedule_rebalance();
    // Splits `height` physical pixels (the window's own when none).
    void rebalance(std::optional<int> height = std::nullopt);
    // Whether the parameters fit without scrolling; none before the first split.
    std::optional<bool> fits() const { return fits_; }
    QScrollArea* body() const { return &body_; }

private:
    double dpi_scale() const;

    QWidget& window_;
    QBoxLayout& root_;
    QScrollArea& body_;
    QWidget& bottom_;
    QWidget& footer_;
    platform::Desktop& system_;
    std::optional<bool> fits_;
    bool pending_ = false;
};

}  // namespace nivora::ui
