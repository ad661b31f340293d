#include "sim/sim_desktop.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace nivora::sim {
namespace {

// Where Windows parks a minimised window.
constexpr Rect MINIMIZED_RECT{-32000, -32000, -31840, -31972};

// Windows 10 frame metrics at 96 DPI; they grow with the DPI.
constexpr FrameMetrics FRAME_AT_96{23, 4, 4, 4};

// The simulator's text format keeps UTF-8; other formats are opaque bytes.
constexpr unsigned TEXT_FORMAT = 13;

std::uint32_t next_pid()
{
    static std::uint32_t pid = 4000;
    return pid += 4;
}

int scaled(int value, int dpi) { return static_cast<int>(std::lround(value * dpi / 96.0)); }

}  // namespace

// ---- Program

Program::Program(std::string image_path) : image_path_(std::move(image_path)), pid_(next_pid()) {}

void Program::on_click(SimDesktop&, WindowId, Point) {}
void Program::on_wheel(SimDesktop&, WindowId, Point, int) {}
void Program::on_char(SimDesktop&, WindowId, char32_t) {}
void Program::on_key(SimDesktop&, WindowId, Key) {}
void Program::on_close(SimDesktop& desktop, WindowId w) { desktop.destroy_window(w); }
void Program::render(SimDesktop&, WindowId, Image&) {}
void Program::on_time(SimDesktop&, double) {}

// ---- internals

SimDesktop::SimDesktop(utils::Clock& clock, SimConfig config) : clock_(clock), config_(std::move(config))
{
    if (config_.monitors.empty()) {
        config_.monitors.push_back({0, 0, 1920, 1080});
    }
}

SimDesktop::Entered::Entered(SimDesktop& d) : lock_(d.mutex_), depth_(&d.depth_)
{
    if ((*depth_)++ == 0) {
        try {
            d.pump();
        } catch (...) {
            --*depth_;
            throw;
        }
    }
}

void SimDesktop::pump()
{
    const double now = clock_.monotonic();
    const auto programs = programs_;
    for (const auto& p : programs) {
        p->on_time(*this, now);
    }
    while (!scheduled_.empty() && scheduled_.front().at <= now) {
        auto fn = std::move(scheduled_.front().fn);
        scheduled_.erase(scheduled_.begin());
        fn(*this);
    }
}

SimDesktop::SimWindow* SimDesktop::find(WindowId w)
{
    const auto it = windows_.find(w);
    return it == windows_.end() ? nullptr : &it->second;
}

int SimDesktop::dpi() const
{
    const double scale = config_.scale > 0 ? config_.scale : 1.0;
    return static_cast<int>(std::lround(96 * scale));
}

void SimDesktop::log(EventKind kind, WindowId target, int notches, char32_t ch, Key key)
{
    events_.push_back({kind, clock_.monotonic(), cursor_, target, notches, ch, key});
}

void SimDesktop::place_on_top(WindowId w)
{
    SimWindow* win = find(w);
    if (win == nullptr) {
        return;
    }
    // Owned windows stay above their owner, keeping their own order.
    std::vector<WindowId> owned;
    for (WindowId id : z_) {
        if (id != w && windows_.at(id).owner == w) {
            owned.push_back(id);
        }
    }
    // Out of the stack first, so that none of them decides where the band begins.
    for (WindowId id : owned) {
        z_.erase(std::remove(z_.begin(), z_.end(), id), z_.end());
    }
    z_.erase(std::remove(z_.begin(), z_.end(), w), z_.end());
    // Topmost windows form a band above the others; a window goes to the top of its band.
    auto pos = z_.begin();
    if (!win->topmost) {
        pos = std::find_if(z_.begin(), z_.end(), [this](WindowId id) { return !windows_.at(id).topmost; });
    }
    z_.insert(pos, w);
    for (auto it = owned.rbegin(); it != owned.rend(); ++it) {
        place_on_top(*it);
    }
}

void SimDesktop::activate(WindowId w)
{
    foreground_ = w;
    place_on_top(w);
}

void SimDesktop::pass_foreground_from(WindowId gone)
{
    if (foreground_ != gone) {
        return;
    }
    foreground_ = 0;
    const SimWindow* win = find(gone);
    if (win != nullptr && win->owner != 0) {
        const SimWindow* owner = find(win->owner);
        if (owner != nullptr && shown(*owner)) {
            foreground_ = owner->id;
            return;
        }
    }
    for (WindowId id : z_) {
        if (id != gone && shown(windows_.at(id))) {
            foreground_ = id;
            return;
        }
    }
}

// ---- windows

std::vector<WindowId> SimDesktop::top_windows()
{
    auto lock = enter();
    return z_;
}

bool SimDesktop::is_window(WindowId w)
{
    auto lock = enter();
    return find(w) != nullptr;
}

bool SimDesktop::is_visible(WindowId w)
{
    auto lock = enter();
    const SimWindow* win = find(w);
    return win != nullptr && win->visible;
}

bool SimDesktop::is_minimized(WindowId w)
{
    auto lock = enter();
    const SimWindow* win = find(w);
    return win != nullptr && win->minimized;
}

std::string SimDesktop::window_title(WindowId w)
{
    auto lock = enter();
    const SimWindow* win = find(w);
    return win == nullptr ? std::string() : win->title;
}

std::optional<Rect> SimDesktop::window_rect(WindowId w)
{
    auto lock = enter();
    const SimWindow* win = find(w);
    if (win == nullptr) {
        return std::nullopt;
    }
    return win->minimized ? MINIMIZED_RECT : win->rect;
}

std::optional<Rect> SimDesktop::restored_rect(WindowId w)
{
    auto lock = enter();
    const SimWindow* win = find(w);
    if (win == nullptr) {
        return std::nullopt;
    }
    // As the placement reports it: the normal rectangle, also for a window
    // that will come back maximised.
    return win->normal_rect.value_or(win->rect);
}

WindowId SimDesktop::window_owner(WindowId w)
{
    auto lock = enter();
    const SimWindow* win = find(w);
    return win == nullptr ? 0 : win->owner;
}

bool SimDesktop::has_caption(WindowId w)
{
    auto lock = enter();
    const SimWindow* win = find(w);
    return win != nullptr && win->caption;
}

std::string SimDesktop::process_image(WindowId w)
{
    auto lock = enter();
    ++process_calls_;
    const SimWindow* win = find(w);
    if (win == nullptr || !win->program->image_readable()) {
        return {};
    }
    return win->program->image_path();
}

// ---- activation

WindowId SimDesktop::foreground()
{
    auto lock = enter();
    return foreground_;
}

bool SimDesktop::set_foreground(WindowId w)
{
    auto lock = enter();
    SimWindow* win = find(w);
    if (win == nullptr || !win->visible || foreground_refused_) {
        return false;
    }
    activate(w);
    return true;
}

bool SimDesktop::bring_to_top(WindowId w)
{
    auto lock = enter();
    if (find(w) == nullptr) {
        return false;
    }
    place_on_top(w);
    return true;
}

bool SimDesktop::switch_to(WindowId w)
{
    auto lock = enter();
    SimWindow* win = find(w);
    if (win == nullptr || !win->visible) {
        return false;
    }
    win->minimized = false;
    activate(w);
    return true;
}

bool SimDesktop::restore(WindowId w)
{
    auto lock = enter();
    SimWindow* win = find(w);
    if (win == nullptr) {
        return false;
    }
    win->minimized = false;
    win->visible = true;
    activate(w);
    return true;
}

bool SimDesktop::set_topmost(WindowId w, bool on)
{
    auto lock = enter();
    if (find(w) == nullptr) {
        return false;
    }
    // Owned windows follow their owner into and out of the topmost band.
    std::vector<WindowId> family{w};
    for (std::size_t i = 0; i < family.size(); ++i) {
        windows_.at(family[i]).topmost = on;
        for (const auto& [id, other] : windows_) {
            if (other.owner == family[i] && id != family[i]) {
                family.push_back(id);
            }
        }
    }
    place_on_top(w);
    return true;
}

bool SimDesktop::post_close(WindowId w)
{
    auto lock = enter();
    SimWindow* win = find(w);
    if (win == nullptr) {
        return false;
    }
    win->program->on_close(*this, w);
    return true;
}

// ---- display

DpiAwareness SimDesktop::set_dpi_awareness()
{
    auto lock = enter();
    return ++dpi_calls_ == 1 ? DpiAwareness::PER_MONITOR : DpiAwareness::ALREADY_SET;
}

std::optional<int> SimDesktop::screen_dpi()
{
    auto lock = enter();
    if (!dc_available_) {
        return std::nullopt;
    }
    return dpi();
}

std::optional<int> SimDesktop::system_dpi()
{
    auto lock = enter();
    return dpi();
}

std::optional<int> SimDesktop::window_dpi(WindowId w)
{
    auto lock = enter();
    if (find(w) == nullptr) {
        return std::nullopt;
    }
    return dpi();
}

std::optional<Size> SimDesktop::screen_size()
{
    auto lock = enter();
    const Rect& primary = config_.monitors.front();
    return Size{primary.width(), primary.height()};
}

std::optional<Rect> SimDesktop::work_area()
{
    auto lock = enter();
    Rect area = config_.monitors.front();
    area.bottom -= std::max(0, config_.taskbar_height);
    return area;
}

Rect SimDesktop::virtual_screen()
{
    auto lock = enter();
    Rect all = config_.monitors.front();
    for (const Rect& m : config_.monitors) {
        all = unite(all, m);
    }
    return all;
}

std::optional<FrameMetrics> SimDesktop::frame_metrics(int at_dpi)
{
    auto lock = enter();
    if (at_dpi <= 0) {
        return std::nullopt;
    }
    return FrameMetrics{scaled(FRAME_AT_96.caption, at_dpi), scaled(FRAME_AT_96.size_frame_x, at_dpi),
                        scaled(FRAME_AT_96.size_frame_y, at_dpi), scaled(FRAME_AT_96.padded_border, at_dpi)};
}

Image SimDesktop::render_window(WindowId w)
{
    auto lock = enter();
    SimWindow* win = find(w);
    if (win == nullptr) {
        return {};
    }
    Image canvas(win->rect.width(), win->rect.height(), win->background);
    win->program->render(*this, w, canvas);
    return canvas;
}

Image SimDesktop::capture(const Rect& r)
{
    auto lock = enter();
    if (r.empty()) {
        return {};
    }
    if (screen_locked_) {
        return Image(r.width(), r.height());
    }
    // Compose wallpaper and windows bottom to top, then keep only what lies on a monitor.
    Image composed(r.width(), r.height(), config_.wallpaper);
    for (auto it = z_.rbegin(); it != z_.rend(); ++it) {
        const SimWindow& win = windows_.at(*it);
        if (!shown(win) || intersect(win.rect, r).empty()) {
            continue;
        }
        composed.blit(render_window(win.id), win.rect.left - r.left, win.rect.top - r.top);
    }
    Image out(r.width(), r.height());
    for (const Rect& m : config_.monitors) {
        const Rect part = intersect(m, r);
        if (part.empty()) {
            continue;
        }
        Image piece(part.width(), part.height());
        for (int y = 0; y < part.height(); ++y) {
            const std::size_t from =
                (static_cast<std::size_t>(part.top - r.top + y) * composed.width + (part.left - r.left)) * 3;
            std::copy_n(composed.rgb.begin() + static_cast<std::ptrdiff_t>(from), part.width() * 3,
                        piece.rgb.begin() + static_cast<std::ptrdiff_t>(y) * part.width() * 3);
        }
        out.blit(piece, part.left - r.left, part.top - r.top);
    }
    return out;
}

// ---- input

std::optional<Point> SimDesktop::cursor_pos()
{
    auto lock = enter();
    if (!cursor_readable_) {
        return std::nullopt;
    }
    return cursor_;
}

bool SimDesktop::set_cursor_pos(Point p)
{
    auto lock = enter();
    // Windows keeps the cursor on the desktop.
    const Rect all = virtual_screen();
    cursor_ = {std::clamp(p.x, all.left, all.right - 1), std::clamp(p.y, all.top, all.bottom - 1)};
    log(EventKind::CURSOR, window_at(cursor_));
    return true;
}

void SimDesktop::left_click(Point p)
{
    auto lock = enter();
    set_cursor_pos(p);
    const WindowId target = window_at(cursor_);
    log(EventKind::CLICK, target);
    if (target == 0 || !input_reaches(target)) {
        return;
    }
    activate(target);
    SimWindow& win = windows_.at(target);
    win.program->on_click(*this, target, {cursor_.x - win.rect.left, cursor_.y - win.rect.top});
}

void SimDesktop::wheel(int notches)
{
    auto lock = enter();
    const WindowId target = window_at(cursor_);
    log(EventKind::WHEEL, target, notches);
    if (target == 0 || notches == 0 || !input_reaches(target)) {
        return;
    }
    SimWindow& win = windows_.at(target);
    win.program->on_wheel(*this, target, {cursor_.x - win.rect.left, cursor_.y - win.rect.top}, notches);
}

void SimDesktop::type_char(char32_t c)
{
    auto lock = enter();
    const WindowId target = foreground_;
    log(EventKind::CHAR, target, 0, c);
    if (SimWindow* win = find(target); win != nullptr && input_reaches(target)) {
        win->program->on_char(*this, target, c);
    }
}

void SimDesktop::send_key(Key k)
{
    auto lock = enter();
    const WindowId target = foreground_;
    log(EventKind::KEY, target, 0, 0, k);
    if (SimWindow* win = find(target); win != nullptr && input_reaches(target)) {
        win->program->on_key(*this, target, k);
    }
}

std::optional<bool> SimDesktop::left_pressed_since_last_call()
{
    auto lock = enter();
    if (!key_state_readable_) {
        return std::nullopt;
    }
    return std::exchange(pressed_since_query_, false);
}

std::optional<bool> SimDesktop::key_down(int vk)
{
    auto lock = enter();
    if (!key_state_readable_) {
        return std::nullopt;
    }
    // The primary button is the physical right one when swapped.
    if (vk == (buttons_swapped_ ? platform::VK_RBUTTON_CODE : VK_LBUTTON_CODE)) {
        return button_down_;
    }
    return keys_down_.count(vk) > 0;
}

bool SimDesktop::mouse_buttons_swapped()
{
    auto lock = enter();
    return buttons_swapped_;
}

std::optional<double> SimDesktop::seconds_since_user_input()
{
    auto lock = enter();
    if (!user_input_visible_) {
        return std::nullopt;
    }
    // Nothing since the simulated session began: the person signed in long ago.
    constexpr double SIGNED_IN_SECONDS_AGO = 3600;
    return last_user_input_ ? clock_.monotonic() - *last_user_input_ : SIGNED_IN_SECONDS_AGO;
}

// ---- the session

bool SimDesktop::input_reaches(WindowId w)
{
    const SimWindow* win = find(w);
    return !screen_locked_ && win != nullptr && win->program->integrity() <= own_integrity_;
}

void SimDesktop::note_user_input() { last_user_input_ = clock_.monotonic(); }

ScreenState SimDesktop::screen_state()
{
    auto lock = enter();
    if (!screen_locked_) {
        return ScreenState::AVAILABLE;
    }
    return lock_told_ ? ScreenState::LOCKED : ScreenState::UNKNOWN;
}

void SimDesktop::keep_awake(bool on)
{
    auto lock = enter();
    awake_ = on;
}

bool SimDesktop::kept_awake()
{
    auto lock = enter();
    return awake_;
}

std::optional<int> SimDesktop::integrity_level(WindowId w)
{
    auto lock = enter();
    const SimWindow* win = find(w);
    if (win == nullptr || !win->program->image_readable()) {
        return std::nullopt;
    }
    return win->program->integrity();
}

std::optional<int> SimDesktop::own_integrity_level()
{
    auto lock = enter();
    return own_integrity_;
}

std::uint32_t SimDesktop::process_id(WindowId w)
{
    auto lock = enter();
    const SimWindow* win = find(w);
    return win == nullptr ? 0 : win->program->pid();
}

bool SimDesktop::restores_maximized(WindowId w)
{
    auto lock = enter();
    const SimWindow* win = find(w);
    return win != nullptr && win->normal_rect.has_value();
}

std::optional<Rect> SimDesktop::monitor_work_area(const Rect& r)
{
    auto lock = enter();
    const Rect* best = &config_.monitors.front();
    long long best_area = -1;
    for (const Rect& m : config_.monitors) {
        const Rect part = intersect(m, r);
        const long long area = part.empty() ? 0 : part.area();
        if (area > best_area) {
            best_area = area;
            best = &m;
        }
    }
    Rect area = *best;
    if (best == &config_.monitors.front()) {
        area.bottom -= std::max(0, config_.taskbar_height);
    }
    return area;
}

// ---- clipboard, files, system

std::optional<std::string> SimDesktop::clipboard_text()
{
    auto lock = enter();
    if (!clipboard_available_) {
        return std::nullopt;
    }
    for (const ClipboardItem& item : clipboard_.items) {
        if (item.format == TEXT_FORMAT) {
            return std::string(item.bytes.begin(), item.bytes.end());
        }
    }
    return std::string();
}

bool SimDesktop::set_clipboard_text(const std::string& text)
{
    auto lock = enter();
    if (!set_private_clipboard_text(text)) {
        return false;
    }
    clipboard_history_.push_back(text);
    return true;
}

bool SimDesktop::set_private_clipboard_text(const std::string& text)
{
    auto lock = enter();
    if (!clipboard_available_) {
        return false;
    }
    // The simulator keeps no empty text: an empty clipboard is what it models.
    clipboard_.items.clear();
    if (!text.empty()) {
        clipboard_.items.push_back({TEXT_FORMAT, "", {text.begin(), text.end()}});
    }
    return true;
}

std::optional<ClipboardContent> SimDesktop::save_clipboard()
{
    auto lock = enter();
    if (!clipboard_available_) {
        return std::nullopt;
    }
    return clipboard_;
}

bool SimDesktop::restore_clipboard(const ClipboardContent& content)
{
    auto lock = enter();
    if (!clipboard_available_) {
        return false;
    }
    clipboard_ = content;
    return true;
}

void SimDesktop::user_copy(ClipboardContent content)
{
    auto lock = enter();
    clipboard_ = std::move(content);
}

std::vector<std::string> SimDesktop::clipboard_history()
{
    auto lock = enter();
    return clipboard_history_;
}

bool SimDesktop::is_file_open_elsewhere(const std::string& path)
{
    auto lock = enter();
    return held_files_.count(path) > 0;
}

bool SimDesktop::open_with_default_program(const std::string& path)
{
    auto lock = enter();
    if (open_refused_) {
        return false;
    }
    opened_.push_back(path);
    return true;
}

OsInfo SimDesktop::os_info()
{
    auto lock = enter();
    return config_.os;
}

// ---- programs and windows

std::shared_ptr<Program> SimDesktop::add_program(std::string image_path)
{
    return add_program(std::make_shared<Program>(std::move(image_path)));
}

WindowId SimDesktop::create_window(Program& owner, WindowSpec spec)
{
    auto lock = enter();
    const WindowId id = next_id_;
    next_id_ += 4;
    SimWindow win;
    win.id = id;
    win.program = &owner;
    win.title = std::move(spec.title);
    win.rect = spec.rect;
    win.visible = spec.visible;
    win.caption = spec.caption;
    win.topmost = spec.topmost;
    win.owner = spec.owner;
    win.background = spec.background;
    windows_.emplace(id, std::move(win));
    place_on_top(id);
    if (spec.activate && spec.visible) {
        foreground_ = id;
    }
    return id;
}

void SimDesktop::destroy_window(WindowId w)
{
    auto lock = enter();
    if (find(w) == nullptr) {
        return;
    }
    // Windows destroys owned windows with their owner.
    std::vector<WindowId> owned;
    for (const auto& [id, win] : windows_) {
        if (win.owner == w) {
            owned.push_back(id);
        }
    }
    for (WindowId id : owned) {
        destroy_window(id);
    }
    pass_foreground_from(w);
    windows_.erase(w);
    z_.erase(std::remove(z_.begin(), z_.end(), w), z_.end());
}

void SimDesktop::minimize(WindowId w)
{
    auto lock = enter();
    if (SimWindow* win = find(w)) {
        win->minimized = true;
        pass_foreground_from(w);
    }
}

void SimDesktop::show(WindowId w, bool visible)
{
    auto lock = enter();
    if (SimWindow* win = find(w)) {
        win->visible = visible;
        if (!visible) {
            pass_foreground_from(w);
        }
    }
}

void SimDesktop::move_window(WindowId w, Rect r)
{
    auto lock = enter();
    if (SimWindow* win = find(w)) {
        win->rect = r;
        win->normal_rect.reset();
    }
}

void SimDesktop::maximize(WindowId w)
{
    auto lock = enter();
    if (SimWindow* win = find(w)) {
        const Rect area = *monitor_work_area(win->rect);
        win->normal_rect = win->normal_rect.value_or(win->rect);
        win->rect = area;
    }
}

std::vector<WindowId> SimDesktop::windows_of(const Program& p)
{
    auto lock = enter();
    std::vector<WindowId> out;
    for (WindowId id : z_) {
        if (windows_.at(id).program == &p) {
            out.push_back(id);
        }
    }
    return out;
}

WindowId SimDesktop::window_at(Point p)
{
    auto lock = enter();
    for (WindowId id : z_) {
        const SimWindow& win = windows_.at(id);
        if (shown(win) && win.rect.contains(p)) {
            return id;
        }
    }
    return 0;
}

bool SimDesktop::is_topmost(WindowId w)
{
    auto lock = enter();
    const SimWindow* win = find(w);
    return win != nullptr && win->topmost;
}

void SimDesktop::force_foreground(WindowId w)
{
    auto lock = enter();
    if (w == 0) {
        foreground_ = 0;
        return;
    }
    if (find(w) != nullptr) {
        activate(w);
    }
}

void SimDesktop::set_foreground_refused(bool refused)
{
    auto lock = enter();
    foreground_refused_ = refused;
}

// ---- the person at the machine

void SimDesktop::user_press(Point p)
{
    auto lock = enter();
    note_user_input();
    cursor_ = p;
    button_down_ = true;
    pressed_since_query_ = true;
    const WindowId target = window_at(p);
    log(EventKind::USER_PRESS, target);
    if (target == 0) {
        return;
    }
    activate(target);
    SimWindow& win = windows_.at(target);
    win.program->on_click(*this, target, {p.x - win.rect.left, p.y - win.rect.top});
}

void SimDesktop::user_release()
{
    auto lock = enter();
    note_user_input();
    button_down_ = false;
    log(EventKind::USER_RELEASE, window_at(cursor_));
}

void SimDesktop::user_move(Point p)
{
    auto lock = enter();
    note_user_input();
    cursor_ = p;
}

void SimDesktop::lock_screen(bool locked, bool told)
{
    auto lock = enter();
    screen_locked_ = locked;
    lock_told_ = told;
}

void SimDesktop::set_user_input_visible(bool visible)
{
    auto lock = enter();
    user_input_visible_ = visible;
}

void SimDesktop::set_buttons_swapped(bool swapped)
{
    auto lock = enter();
    buttons_swapped_ = swapped;
}

void SimDesktop::set_own_integrity(int level)
{
    auto lock = enter();
    own_integrity_ = level;
}

void SimDesktop::set_key_state(int vk, bool down)
{
    auto lock = enter();
    note_user_input();
    if (vk == VK_LBUTTON_CODE) {
        button_down_ = down;
    } else if (down) {
        keys_down_.insert(vk);
    } else {
        keys_down_.erase(vk);
    }
}

// ---- faults and settings

void SimDesktop::set_scale(double scale)
{
    auto lock = enter();
    config_.scale = scale;
}

void SimDesktop::set_screen_dc_available(bool available)
{
    auto lock = enter();
    dc_available_ = available;
}

void SimDesktop::set_cursor_readable(bool readable)
{
    auto lock = enter();
    cursor_readable_ = readable;
}

void SimDesktop::set_key_state_readable(bool readable)
{
    auto lock = enter();
    key_state_readable_ = readable;
}

void SimDesktop::set_clipboard_available(bool available)
{
    auto lock = enter();
    clipboard_available_ = available;
}

void SimDesktop::hold_file_open(const std::string& path, bool held)
{
    auto lock = enter();
    if (held) {
        held_files_.insert(path);
    } else {
        held_files_.erase(path);
    }
}

void SimDesktop::set_open_refused(bool refused)
{
    auto lock = enter();
    open_refused_ = refused;
}

// ---- what happened

std::vector<InputEvent> SimDesktop::events()
{
    auto lock = enter();
    return events_;
}

void SimDesktop::clear_events()
{
    auto lock = enter();
    events_.clear();
}

std::vector<std::string> SimDesktop::opened_files()
{
    auto lock = enter();
    return opened_;
}

int SimDesktop::process_image_calls()
{
    auto lock = enter();
    return process_calls_;
}

void SimDesktop::schedule(double at, std::function<void(SimDesktop&)> fn)
{
    auto lock = enter();
    const auto pos = std::upper_bound(scheduled_.begin(), scheduled_.end(), at,
                                      [](double t, const Scheduled& s) { return t < s.at; });
    scheduled_.insert(pos, Scheduled{at, std::move(fn)});
}

}  // namespace nivora::sim
