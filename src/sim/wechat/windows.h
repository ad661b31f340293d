#pragma once

#include "sim/sim_desktop.h"
#include "sim/wechat/elements.h"
#include "sim/wechat/style.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

// The client's windows on the desktop: which kind each is, which box has the
// keyboard focus in it, and where new ones go; plus the client's timers.
namespace nivora::sim::wechat {

class ClientWindows {
public:
    // background: the ground every new window is filled with.
    ClientWindows(SimDesktop& desktop, Program& program, double scale, Rgb background = WHITE);

    WindowId open(WinKind kind, const std::string& title, Rect rect, bool caption, WindowId owner);
    // Destroys the window and forgets every window it took with it.
    void close(WindowId w);
    void destroy_all();

    std::optional<WinKind> kind_of(WindowId w) const;
    // The window of the kind, 0 when none is open.
    WindowId find(WinKind k) const;
    WindowId main() const { return find(WinKind::MAIN); }
    std::vector<WindowId> ids() const;

    BoxId focus(WindowId w) const;
    void set_focus(WindowId w, BoxId b);

    // The window's size in logical pixels, at the origin.
    Rect logical_rect(WindowId w) const;
    // A rectangle of the logical size centred over the window, or over the work area.
    Rect centred_over(WindowId over, int width, int height) const;
    int px(double logical) const { return scaled(logical, scale_); }
    SimDesktop& desktop() const { return desktop_; }
    double scale() const { return scale_; }

private:
    struct Win {
        WinKind kind = WinKind::MAIN;
        BoxId focus = BoxId::NONE;
        WindowId owner = 0;
    };

    SimDesktop& desktop_;
    Program& program_;
    double scale_;
    Rgb background_;
    std::map<WindowId, Win> windows_;
};

// Work the client does a little later, on the desktop's clock.
class Timers {
public:
    explicit Timers(SimDesktop& desktop) : desktop_(desktop) {}

    // Runs fn after the delay; at once when the delay is not positive.
    void later(double delay, std::function<void(SimDesktop&)> fn);
    // Runs what is due at the time, earliest first.
    void run_due(SimDesktop& desktop, double now);
    void clear() { timers_.clear(); }

private:
    struct Timer {
        double at = 0;
        std::function<void(SimDesktop&)> fn;
    };
    SimDesktop& desktop_;
    std::vector<Timer> timers_;
};

}  // namespace nivora::sim::wechat
