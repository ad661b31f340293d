#include "sim/wechat/client.h"

#include "sim/wechat/draw.h"
#include "sim/wechat/style.h"
#include "sim/wechat/text_box.h"
#include "utils/clock.h"
#include "utils/text.h"

#include <algorithm>
#include <cmath>

namespace nivora::sim::wechat {

SimConfig desktop_config(const Scenario& s)
{
    SimConfig c;
    c.monitors = s.monitors;
    c.taskbar_height = s.taskbar_height;
    c.scale = s.scale;
    return c;
}

// ---- construction

WeChatClient::WeChatClient(SimDesktop& desktop, Scenario scenario, Journal journal)
    : Program(IMAGE_PATH), desktop_(desktop), scenario_(std::move(scenario)), journal_(std::move(journal)),
      windows_(desktop_, *this, scenario_.scale, dark() ? dark_colour(WHITE) : WHITE), timers_(desktop_),
      faults_(scenario_.faults),
      prompt_(windows_, scenario_.risk_prompt == "overlay" ? scenario_.monitors : std::vector<Rect>{}),
      main_(desktop_, scenario_, windows_, faults_),
      form_(desktop_, scenario_, windows_, timers_, faults_, prompt_, journal_),
      add_(desktop_, scenario_, windows_, timers_, faults_, prompt_, main_, form_),
      menu_(desktop_, scenario_, windows_, timers_, add_)
{
    open_other_programs();
    schedule_desk_events();

    // The second top-level window the client keeps, never shown.
    windows_.open(WinKind::AUX, "Weixin", {0, 0, windows_.px(200), windows_.px(100)}, true, 0);
    desktop_.show(window_of(WinKind::AUX), false);

    const Rect main = scenario_.main_window.value_or(default_main_rect());
    const WindowId m = windows_.open(WinKind::MAIN, MAIN_TITLE, main, true, 0);
    if (scenario_.main_minimized) {
        desktop_.minimize(m);
    }
}

Rect WeChatClient::default_main_rect() const
{
    const auto index = static_cast<std::size_t>(scenario_.main_monitor);
    const Rect monitor = index < scenario_.monitors.size() ? scenario_.monitors[index] : Rect{0, 0, 1920, 1080};
    if (scenario_.main_maximized) {
        const int taskbar = index == 0 ? scenario_.taskbar_height : 0;
        return {monitor.left, monitor.top, monitor.right, monitor.bottom - taskbar};
    }
    const int left = monitor.left + 200;
    const int top = monitor.top + 100;
    return {left, top, left + windows_.px(MAIN_W), top + windows_.px(MAIN_H)};
}

void WeChatClient::schedule_desk_events()
{
    for (const DeskEvent& e : scenario_.desk) {
        if (e.kind == DeskEvent::Kind::LOCK) {
            desktop_.schedule(e.at, [](SimDesktop& d) { d.lock_screen(true); });
            desktop_.schedule(e.at + e.seconds, [](SimDesktop& d) { d.lock_screen(false); });
        } else {
            desktop_.schedule(e.at, [to = e.to](SimDesktop& d) { d.user_move(to); });
        }
    }
}

void WeChatClient::open_other_programs()
{
    for (const OtherWindow& o : scenario_.other_windows) {
        auto program = desktop_.add_program(o.image);
        WindowSpec spec;
        spec.title = o.title;
        spec.rect = o.rect;
        spec.caption = o.caption;
        spec.visible = o.visible;
        spec.background = {0xFA, 0xFA, 0xFA};
        const WindowId id = desktop_.create_window(*program, spec);
        if (o.focus_thief) {
            faults_.add_focus_thief(id);
        }
        if (o.steal_focus_at >= 0) {
            desktop_.schedule(o.steal_focus_at, [id](SimDesktop& d) { d.force_foreground(id); });
        }
    }
}

std::shared_ptr<WeChatClient> WeChatClient::launch(SimDesktop& desktop, Scenario scenario, Journal journal)
{
    auto client = std::make_shared<WeChatClient>(desktop, std::move(scenario), std::move(journal));
    desktop.add_program(client);
    return client;
}

void WeChatClient::on_time(SimDesktop& desktop, double now) { timers_.run_due(desktop, now); }

void WeChatClient::log_event(WindowId w, const std::string& kind, Point at, const std::string& detail)
{
    events_.push_back({desktop_.clock().monotonic(), desktop_.window_title(w), kind, at, detail});
}

// ---- what the client shows

std::vector<Item> WeChatClient::layout(WindowId w)
{
    std::lock_guard lock(desktop_.mutex());
    const auto kind = kind_of(w);
    if (!kind) {
        return {};
    }
    const Rect r = windows_.logical_rect(w);
    switch (*kind) {
    case WinKind::MAIN: return main_.layout(r.width(), r.height());
    case WinKind::MENU: return menu_.layout(r.width(), r.height());
    case WinKind::ADD: return add_.layout(r.width(), r.height());
    case WinKind::APPLY: return form_.layout(r.width(), r.height());
    case WinKind::DROPDOWN: return form_.dropdown().layout(r.width(), r.height());
    case WinKind::PROMPT: return prompt_.layout(r.width(), r.height());
    case WinKind::AUX: break;
    }
    return {};
}

std::optional<Point> WeChatClient::point_of(WindowId w, HitKind kind, int index)
{
    std::lock_guard lock(desktop_.mutex());
    const auto origin = desktop_.restored_rect(w);
    if (!origin) {
        return std::nullopt;
    }
    const auto items = layout(w);
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        if (it->hit.kind == kind && it->hit.index == index) {
            return Point{origin->left + windows_.px((it->r.left + it->r.right) / 2.0),
                         origin->top + windows_.px((it->r.top + it->r.bottom) / 2.0)};
        }
    }
    return std::nullopt;
}

std::optional<Point> WeChatClient::text_point(WindowId w, const std::string& s)
{
    for (const auto& t : drawn_texts(w)) {
        if (t.text == s) {
            return Point{(t.rect.left + t.rect.right) / 2, (t.rect.top + t.rect.bottom) / 2};
        }
    }
    return std::nullopt;
}

std::optional<Hit> WeChatClient::hit_test(WindowId w, Point local)
{
    const Point p{static_cast<int>(std::floor(local.x / scale())), static_cast<int>(std::floor(local.y / scale()))};
    const auto items = layout(w);
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        if (it->hit.kind != HitKind::NONE && it->r.contains(p)) {
            return it->hit;
        }
    }
    return std::nullopt;
}

void WeChatClient::render(SimDesktop&, WindowId w, Image& canvas)
{
    draw_items(canvas, dark() ? dark_items(layout(w)) : layout(w), scale());
}

std::vector<DrawnText> WeChatClient::drawn_texts(WindowId w)
{
    std::lock_guard lock(desktop_.mutex());
    const auto origin = desktop_.restored_rect(w);
    if (!origin) {
        return {};
    }
    return texts_of(layout(w), scale(), {origin->left, origin->top});
}

std::vector<DrawnText> WeChatClient::visible_texts(const Rect& area)
{
    std::lock_guard lock(desktop_.mutex());
    std::vector<DrawnText> out;
    for (WindowId w : desktop_.windows_of(*this)) {
        if (!desktop_.is_visible(w) || desktop_.is_minimized(w)) {
            continue;
        }
        for (auto& t : drawn_texts(w)) {
            const Point c{(t.rect.left + t.rect.right) / 2, (t.rect.top + t.rect.bottom) / 2};
            if (area.contains(c) && desktop_.window_at(c) == w) {
                out.push_back(std::move(t));
            }
        }
    }
    return out;
}

std::string WeChatClient::box_text(BoxId b) const
{
    auto* self = const_cast<WeChatClient*>(this);
    const TextBox* t = self->box(b);
    return t == nullptr ? std::string() : t->text;
}

// ---- input

void WeChatClient::on_click(SimDesktop&, WindowId w, Point local)
{
    const auto kind = kind_of(w);
    if (!kind) {
        return;
    }
    const Hit hit = hit_test(w, local).value_or(Hit{});
    log_event(w, "click", local, std::to_string(static_cast<int>(hit.kind)));
    if (close_popups(w, *kind, hit)) {
        return;
    }
    click_in(w, *kind, hit);
}

bool WeChatClient::close_popups(WindowId w, WinKind kind, Hit hit)
{
    if (const WindowId menu = window_of(WinKind::MENU); menu != 0 && w != menu) {
        windows_.close(menu);
        if (kind == WinKind::MAIN) {
            return true;
        }
    }
    if (const WindowId drop = window_of(WinKind::DROPDOWN); drop != 0 && w != drop) {
        if (kind == WinKind::APPLY && hit.kind == HitKind::TITLE_BAR) {
            return true;  // the title bar does not close the drop-down
        }
        // Only a click on blank space of the application window takes the
        // drop-down's selection; any other click drops it.
        form_.dropdown().close(kind == WinKind::APPLY && hit.kind == HitKind::NONE);
        return true;
    }
    return false;
}

void WeChatClient::click_in(WindowId w, WinKind kind, Hit hit)
{
    switch (kind) {
    case WinKind::MAIN:
        if (hit.kind == HitKind::PLUS) {
            menu_.open_soon();
        } else {
            main_.click(hit);
        }
        break;
    case WinKind::MENU: menu_.click(w, hit); break;
    case WinKind::ADD: add_.click(hit); break;
    case WinKind::APPLY: form_.click(hit); break;
    case WinKind::DROPDOWN: form_.dropdown().click(hit); break;
    case WinKind::PROMPT:
        if (hit.kind == HitKind::PROMPT_OK) {
            windows_.close(w);
        }
        break;
    case WinKind::AUX: break;
    }
}

void WeChatClient::on_wheel(SimDesktop&, WindowId w, Point local, int notches)
{
    log_event(w, "wheel", local, std::to_string(notches));
    if (kind_of(w) == WinKind::DROPDOWN) {
        form_.dropdown().scroll(notches);
    }
}

void WeChatClient::on_close(SimDesktop&, WindowId w)
{
    log_event(w, "close", {}, {});
    const auto kind = kind_of(w);
    if (!kind) {
        return;
    }
    switch (*kind) {
    case WinKind::MAIN: desktop_.show(w, false); break;  // the client goes on in the tray
    case WinKind::DROPDOWN: form_.dropdown().close(false); break;
    default: windows_.close(w); break;
    }
}

// ---- keys

TextBox* WeChatClient::box(BoxId b)
{
    switch (b) {
    case BoxId::MAIN_SEARCH: return &main_.search_box();
    case BoxId::CHAT_INPUT: return main_.chat_input();
    case BoxId::ADD_SEARCH: return add_.search_box();
    case BoxId::VERIFY:
    case BoxId::REMARK:
    case BoxId::TAG: return form_.box(b);
    case BoxId::NONE: break;
    }
    return nullptr;
}

void WeChatClient::on_char(SimDesktop&, WindowId w, char32_t c)
{
    log_event(w, "char", {}, utils::to_utf8(c));
    const auto kind = kind_of(w);
    if (!kind) {
        return;
    }
    const BoxId b = *kind == WinKind::DROPDOWN ? BoxId::TAG : focus(w);
    TextBox* t = box(b);
    if (t != nullptr && type_char(*t, c)) {
        edited(b);
    }
}

void WeChatClient::on_key(SimDesktop&, WindowId w, Key k)
{
    log_event(w, "key", {}, key_name(k));
    const auto kind = kind_of(w);
    if (!kind) {
        return;
    }
    if (*kind == WinKind::PROMPT) {
        if (k == Key::ENTER) {
            windows_.close(w);
        }
        return;
    }
    const BoxId b = *kind == WinKind::DROPDOWN ? BoxId::TAG : focus(w);
    TextBox* t = box(b);
    if (t == nullptr) {
        return;
    }
    switch (press_key(*t, k)) {
    case KeyEffect::NONE: break;
    case KeyEffect::EDITED: edited(b); break;
    case KeyEffect::PASTE: paste_into(b); break;
    case KeyEffect::ENTER: enter_in(b); break;
    }
}

void WeChatClient::paste_into(BoxId b)
{
    TextBox* t = box(b);
    const FaultPlan::PasteFaults paste = faults_.count_paste(field_name(b));
    if (paste.lost) {
        return;
    }
    std::string clip = desktop_.clipboard_text().value_or("");
    if (b != BoxId::VERIFY && b != BoxId::CHAT_INPUT) {
        clip.erase(std::remove(clip.begin(), clip.end(), '\n'), clip.end());
        clip.erase(std::remove(clip.begin(), clip.end(), '\r'), clip.end());
    }
    if (paste.shortened) {
        clip = drop_last(clip);
    }
    insert_text(*t, clip);
    edited(b);
}

void WeChatClient::edited(BoxId b)
{
    if (b == BoxId::ADD_SEARCH) {
        add_.edited();
    } else if (b == BoxId::TAG) {
        form_.dropdown().typed();
    }
}

void WeChatClient::enter_in(BoxId b)
{
    switch (b) {
    case BoxId::MAIN_SEARCH: main_.enter_search(); return;
    case BoxId::ADD_SEARCH: add_.start_search(); return;
    case BoxId::CHAT_INPUT: main_.send_chat(); return;
    default: return;
    }
}

}  // namespace nivora::sim::wechat
