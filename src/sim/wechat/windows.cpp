#include "sim/wechat/windows.h"

#include "utils/clock.h"

#include <algorithm>

namespace nivora::sim::wechat {

ClientWindows::ClientWindows(SimDesktop& desktop, Program& program, double scale, Rgb background)
    : desktop_(desktop), program_(program), scale_(scale), background_(background)
{
}

WindowId ClientWindows::open(WinKind kind, const std::string& title, Rect rect, bool caption, WindowId owner)
{
    WindowSpec spec;
    spec.title = title;
    spec.rect = rect;
    spec.caption = caption;
    spec.owner = owner;
    spec.background = background_;
    const WindowId id = desktop_.create_window(program_, spec);
    windows_[id] = Win{kind, BoxId::NONE, owner};
    return id;
}

void ClientWindows::close(WindowId w)
{
    desktop_.destroy_window(w);
    for (auto it = windows_.begin(); it != windows_.end();) {
        it = desktop_.is_window(it->first) ? std::next(it) : windows_.erase(it);
    }
}

void ClientWindows::destroy_all()
{
    for (WindowId id : ids()) {
        desktop_.destroy_window(id);
    }
    windows_.clear();
}

std::optional<WinKind> ClientWindows::kind_of(WindowId w) const
{
    const auto it = windows_.find(w);
    if (it == windows_.end()) {
        return std::nullopt;
    }
    return it->second.kind;
}

WindowId ClientWindows::find(WinKind k) const
{
    for (const auto& [id, win] : windows_) {
        if (win.kind == k) {
            return id;
        }
    }
    return 0;
}

std::vector<WindowId> ClientWindows::ids() const
{
    std::vector<WindowId> out;
    for (const auto& [id, win] : windows_) {
        out.push_back(id);
    }
    return out;
}

BoxId ClientWindows::focus(WindowId w) const
{
    const auto it = windows_.find(w);
    return it == windows_.end() ? BoxId::NONE : it->second.focus;
}

void ClientWindows::set_focus(WindowId w, BoxId b) { windows_[w].focus = b; }

Rect ClientWindows::logical_rect(WindowId w) const
{
    const auto r = desktop_.restored_rect(w);
    if (!r) {
        return {};
    }
    return {0, 0, static_cast<int>(r->width() / scale_), static_cast<int>(r->height() / scale_)};
}

Rect ClientWindows::centred_over(WindowId over, int width, int height) const
{
    Rect base = desktop_.work_area().value_or(Rect{0, 0, 1920, 1040});
    if (over != 0 && desktop_.is_window(over)) {
        base = desktop_.restored_rect(over).value_or(base);
    }
    const int w = px(width);
    const int h = px(height);
    const int left = base.left + (base.width() - w) / 2;
    const int top = base.top + (base.height() - h) / 2;
    return {left, top, left + w, top + h};
}

void Timers::later(double delay, std::function<void(SimDesktop&)> fn)
{
    if (delay <= 0) {
        fn(desktop_);
        return;
    }
    timers_.push_back({desktop_.clock().monotonic() + delay, std::move(fn)});
}

void Timers::run_due(SimDesktop& desktop, double now)
{
    std::vector<Timer> due;
    for (auto it = timers_.begin(); it != timers_.end();) {
        if (it->at <= now) {
            due.push_back(std::move(*it));
            it = timers_.erase(it);
        } else {
            ++it;
        }
    }
    std::stable_sort(due.begin(), due.end(), [](const Timer& a, const Timer& b) { return a.at < b.at; });
    for (auto& t : due) {
        t.fn(desktop);
    }
}

}  // namespace nivora::sim::wechat
