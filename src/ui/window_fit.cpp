#include "ui/window_fit.h"

#include "platform/desktop.h"
#include "ui/fit.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace nivora::ui {

namespace {

// The body's right margin: the bottom block's 17 without a scrollbar; with
// one, the 10-wide bar runs along the window's edge instead.
constexpr int BODY_RIGHT_FIT = 17;
constexpr int BODY_RIGHT_SCROLL = 3;

}  // namespace

WindowFit::WindowFit(QWidget& window, QBoxLayout& root, QScrollArea& body, QWidget& bottom, QWidget& footer,
                     platform::Desktop& system)
    : window_(window), root_(root), body_(body), bottom_(bottom), footer_(footer), system_(system)
{
}

double WindowFit::dpi_scale() const
{
    if (auto dpi = system_.screen_dpi(); dpi && *dpi > 0) {
        return *dpi / 96.0;
    }
    return 1.0;
}

void WindowFit::fit_to_screen()
{
    double scale = window_.devicePixelRatioF();
    if (!(scale >= 0.5 && scale <= 4.0)) {
        scale = dpi_scale();
    }
    auto [work_w, work_h] = work_area(&system_);
    if (!system_.work_area()) {
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect r = screen->availableGeometry();
            work_w = static_cast<int>(std::lround(r.width() * scale));
            work_h = static_cast<int>(std::lround(r.height() * scale));
        }
    }
    auto [fw, fh] = frame_overhead(&system_, scale);
    const Fit f = fit_window(work_w, work_h, scale, WANT_W, WANT_H, MIN_H, fw, fh);
    window_.resize(f.width, f.height);
    // Qt places windows in logical units too.
    window_.move(static_cast<int>(f.x / scale), static_cast<int>(f.y / scale));
    if (window_.layout() != nullptr) {
        window_.layout()->activate();
    }
    rebalance(round_even(f.height * scale));
    window_.show();
    QCoreApplication::processEvents();
}

void WindowFit::schedule_rebalance()
{
    if (pending_) {
        return;
    }
    pending_ = true;
    QTimer::singleShot(0, &window_, [this] { rebalance(); });
}

void WindowFit::rebalance(std::optional<int> height)
{
    pending_ = false;
    const double s = window_.devicePixelRatioF() > 0 ? window_.devicePixelRatioF() : 1.0;
    const int h = height ? *height : static_cast<int>(std::lround(window_.height() * s));
    if (h <= 1) {
        return;
    }
    // Natural heights, whatever the current stretch gives the widgets.
    const int bottom_need = bottom_.layout()->sizeHint().height();
    const int footer_need = footer_.sizeHint().height();
    const int fixed =
        static_cast<int>(std::lround((bottom_need + footer_need) * s)) + static_cast<int>(std::floor(26 * s));
    const int free = h - fixed;
    const int need = static_cast<int>(std::lround(body_.widget()->sizeHint().height() * s));
    const bool fit = free > 0 && need + 4 <= free;
    if (fits_ && *fits_ == fit) {
        return;
    }
    fits_ = fit;
    // Without a scrollbar the cards keep the buttons' right edge.
    if (QLayout* inner = body_.widget()->layout()) {
        const QMargins m = inner->contentsMargins();
        inner->setContentsMargins(m.left(), m.top(), fit ? BODY_RIGHT_FIT : BODY_RIGHT_SCROLL, m.bottom());
    }
    if (fit) {
        body_.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        const int body_h = std::max(120, static_cast<int>((need + 4) / s));
        body_.setFixedHeight(body_h);
        root_.setStretchFactor(&body_, 0);
        root_.setStretchFactor(&bottom_, 1);
    } else {
        body_.setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        body_.setMinimumHeight(0);
        body_.setMaximumHeight(QWIDGETSIZE_MAX);
        root_.setStretchFactor(&body_, 1);
        root_.setStretchFactor(&bottom_, 0);
    }
}

}  // namespace nivora::ui
