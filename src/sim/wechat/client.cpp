#include "sim/wechat/client.h"

#include "utils/clock.h"
#include "utils/text.h"

#include <algorithm>
#include <cmath>

namespace nivora::platform::sim::wechat {
namespace {

// Colours of the client.
constexpr Rgb GREEN{0x07, 0xC1, 0x60};
constexpr Rgb WHITE{0xFF, 0xFF, 0xFF};
constexpr Rgb TEXT_MAIN{0x19, 0x19, 0x19};
constexpr Rgb TEXT_GREY{0x88, 0x88, 0x88};
constexpr Rgb PLACEHOLDER{0xB2, 0xB2, 0xB2};
constexpr Rgb RAIL{0x2E, 0x2E, 0x2E};
constexpr Rgb RAIL_IDLE{0x97, 0x97, 0x97};
constexpr Rgb LIST_BG{0xF7, 0xF7, 0xF7};
constexpr Rgb CHAT_BG{0xF5, 0xF5, 0xF5};
constexpr Rgb SEARCH_BG{0xE2, 0xE2, 0xE2};
constexpr Rgb SELECTED_ROW{0xDE, 0xDE, 0xDE};
constexpr Rgb DIVIDER{0xD6, 0xD6, 0xD6};
constexpr Rgb LINE{0xE7, 0xE7, 0xE7};
constexpr Rgb BOX_BORDER{0xE0, 0xE0, 0xE0};
constexpr Rgb FIELD_BG{0xF2, 0xF2, 0xF2};
constexpr Rgb BUBBLE{0x95, 0xEC, 0x69};
constexpr Rgb PLUS_GREY{0x58, 0x58, 0x58};  // the glyph colour measured on the real client
constexpr Rgb FAINT{0xD4, 0xD4, 0xD4};
constexpr Rgb GLYPH{0x55, 0x55, 0x55};

// Main window geometry, logical pixels.
constexpr int RAIL_W = 66;
constexpr int LIST_R = 316;
constexpr int HEADER_H = 61;
constexpr Rect MAIN_SEARCH_BOX{78, 18, 266, 44};
constexpr Rect PLUS_BOX{272, 18, 298, 44};
constexpr int CHAT_ROW_H = 64;
constexpr int MAIN_W = 960;
constexpr int MAIN_H = 680;

constexpr int ADD_W = 400;
constexpr int APPLY_W = 400;
constexpr int APPLY_H = 600;
constexpr int TAG_BOX_TOP = 266;
constexpr int TAG_BOX_BOTTOM = 302;
constexpr int DROP_ROW_H = 36;
constexpr int DROP_ROWS_SHOWN = 5;
constexpr int MENU_W = 140;
constexpr int MENU_ROW_H = 40;
constexpr int PROMPT_W = 320;
constexpr int PROMPT_H = 150;

const char* const FAVORITE_GROUPS[] = {"全部收藏", "最近使用", "链接", "图片与视频", "笔记", "文件", "聊天记录"};

Item fill(Rect r, Rgb c) { return Item{Item::Op::FILL, r, c}; }
Item area(Rect r, Hit hit)
{
    Item it{Item::Op::AREA, r};
    it.hit = hit;
    return it;
}
Item round(Rect r, Rgb c, int radius, Hit hit = {})
{
    Item it{Item::Op::ROUND, r, c};
    it.radius = radius;
    it.hit = hit;
    return it;
}
Item bordered(Rect r, Rgb border, Rgb inside, Hit hit = {})
{
    Item it{Item::Op::BOX, r, border, inside};
    it.hit = hit;
    return it;
}
Item text(int x, int y, std::string s, int px, Rgb c, bool bold = false, Rect clip = {})
{
    Item it{Item::Op::TEXT, Rect{x, y, x, y}, c};
    it.clip = clip;
    it.text = std::move(s);
    it.px = px;
    it.bold = bold;
    return it;
}
Item shape(Item::Op op, Rect r, Rgb c, std::string name = {}, Hit hit = {})
{
    Item it{op, r, c};
    it.text = std::move(name);
    it.hit = hit;
    return it;
}

int text_width(const std::string& s, int px) { return shared_font().width(s, px); }

// A text centred in r horizontally, its line centred vertically.
Item centred_text(Rect r, std::string s, int px, Rgb c, bool bold = false)
{
    const int w = text_width(s, px);
    const int h = Font::line_height(px);
    return text(r.left + (r.width() - w) / 2, r.top + (r.height() - h) / 2, std::move(s), px, c, bold);
}

Item button(std::vector<Item>& out, Rect r, const std::string& label, bool primary, Hit hit)
{
    out.push_back(round(r, primary ? GREEN : FIELD_BG, 4, hit));
    out.push_back(centred_text(r, label, 14, primary ? WHITE : TEXT_MAIN));
    return out.back();
}

// Lines of text cut to fit a width.
std::vector<std::string> wrap(const std::string& s, int px, int width)
{
    std::vector<std::string> lines;
    std::string current;
    for (char32_t c : utils::code_points(s)) {
        if (c == U'\n') {
            lines.push_back(current);
            current.clear();
            continue;
        }
        const std::string next = current + utils::to_utf8(c);
        if (!current.empty() && text_width(next, px) > width) {
            lines.push_back(current);
            current = utils::to_utf8(c);
        } else {
            current = next;
        }
    }
    lines.push_back(current);
    return lines;
}

std::string drop_last(const std::string& s)
{
    auto cps = utils::code_points(s);
    if (!cps.empty()) {
        cps.pop_back();
    }
    return utils::to_utf8(cps);
}

bool contains(const std::vector<std::string>& v, const std::string& s)
{
    return std::find(v.begin(), v.end(), s) != v.end();
}

std::string strip_spaces(const std::string& s)
{
    std::string out;
    for (char32_t c : utils::code_points(s)) {
        if (!utils::is_space(c)) {
            out += utils::to_utf8(c);
        }
    }
    return out;
}

const char* field_name(BoxId b)
{
    switch (b) {
    case BoxId::MAIN_SEARCH: return "main_search";
    case BoxId::CHAT_INPUT: return "chat";
    case BoxId::ADD_SEARCH: return "search";
    case BoxId::VERIFY: return "verify";
    case BoxId::REMARK: return "remark";
    case BoxId::TAG: return "tag";
    case BoxId::NONE: break;
    }
    return "";
}

const char* key_name(Key k)
{
    switch (k) {
    case Key::SELECT_ALL: return "Ctrl+A";
    case Key::PASTE: return "Ctrl+V";
    case Key::DEL: return "Delete";
    case Key::BACKSPACE: return "Backspace";
    case Key::ENTER: return "Enter";
    }
    return "?";
}

}  // namespace

SimConfig desktop_config(const Scenario& s)
{
    SimConfig c;
    c.monitors = s.monitors;
    c.taskbar_height = s.taskbar_height;
    c.scale = s.scale;
    return c;
}

// ---- construction and windows

WeChatClient::WeChatClient(SimDesktop& desktop, Scenario scenario, Journal journal)
    : Program(IMAGE_PATH), desktop_(desktop), scenario_(std::move(scenario)), journal_(std::move(journal))
{
    tags_ = scenario_.tags;
    page_ = scenario_.page == "favorites" ? Page::FAVORITES : Page::CHAT;
    open_chat_ = scenario_.open_chat;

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
            thieves_.push_back(id);
        }
        if (o.steal_focus_at >= 0) {
            desktop_.schedule(o.steal_focus_at, [id](SimDesktop& d) { d.force_foreground(id); });
        }
    }

    // The second top-level window the client keeps, never shown.
    open_window(WinKind::AUX, "Weixin", {0, 0, px(200), px(100)}, true, 0);
    desktop_.show(window_of(WinKind::AUX), false);

    const Rect main = scenario_.main_window.value_or(Rect{200, 100, 200 + px(MAIN_W), 100 + px(MAIN_H)});
    const WindowId m = open_window(WinKind::MAIN, MAIN_TITLE, main, true, 0);
    if (scenario_.main_minimized) {
        desktop_.minimize(m);
    }
}

std::shared_ptr<WeChatClient> WeChatClient::launch(SimDesktop& desktop, Scenario scenario, Journal journal)
{
    auto client = std::make_shared<WeChatClient>(desktop, std::move(scenario), std::move(journal));
    desktop.add_program(client);
    return client;
}

double WeChatClient::scale() const { return scenario_.scale; }

int WeChatClient::px(double logical) const { return static_cast<int>(std::lround(logical * scenario_.scale)); }

WindowId WeChatClient::open_window(WinKind kind, const std::string& title, Rect rect, bool caption, WindowId owner)
{
    WindowSpec spec;
    spec.title = title;
    spec.rect = rect;
    spec.caption = caption;
    spec.owner = owner;
    spec.background = WHITE;
    const WindowId id = desktop_.create_window(*this, spec);
    windows_[id] = Win{kind, BoxId::NONE, owner};
    return id;
}

void WeChatClient::close_window(WindowId w)
{
    desktop_.destroy_window(w);
    for (auto it = windows_.begin(); it != windows_.end();) {
        it = desktop_.is_window(it->first) ? std::next(it) : windows_.erase(it);
    }
}

std::optional<WinKind> WeChatClient::kind_of(WindowId w) const
{
    const auto it = windows_.find(w);
    if (it == windows_.end()) {
        return std::nullopt;
    }
    return it->second.kind;
}

WindowId WeChatClient::window_of(WinKind k) const
{
    for (const auto& [id, win] : windows_) {
        if (win.kind == k) {
            return id;
        }
    }
    return 0;
}

void WeChatClient::later(double delay, std::function<void(SimDesktop&)> fn)
{
    if (delay <= 0) {
        fn(desktop_);
        return;
    }
    timers_.push_back({desktop_.clock().monotonic() + delay, std::move(fn)});
}

void WeChatClient::on_time(SimDesktop& desktop, double now)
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

Rect WeChatClient::logical_rect(WindowId w)
{
    const auto r = desktop_.restored_rect(w);
    if (!r) {
        return {};
    }
    return {0, 0, static_cast<int>(r->width() / scale()), static_cast<int>(r->height() / scale())};
}

Rect WeChatClient::centred_over(WindowId over, int width, int height)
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

TextBox* WeChatClient::box(BoxId b)
{
    switch (b) {
    case BoxId::MAIN_SEARCH: return &main_search_;
    case BoxId::CHAT_INPUT: return open_chat_.empty() ? nullptr : &chat_inputs_[open_chat_];
    case BoxId::ADD_SEARCH: return window_of(WinKind::ADD) != 0 ? &add_.search : nullptr;
    case BoxId::VERIFY: return window_of(WinKind::APPLY) != 0 ? &apply_.verify : nullptr;
    case BoxId::REMARK: return window_of(WinKind::APPLY) != 0 ? &apply_.remark : nullptr;
    case BoxId::TAG: return window_of(WinKind::APPLY) != 0 ? &apply_.tag : nullptr;
    case BoxId::NONE: break;
    }
    return nullptr;
}

std::string WeChatClient::box_text(BoxId b) const
{
    auto* self = const_cast<WeChatClient*>(this);
    const TextBox* t = self->box(b);
    return t == nullptr ? std::string() : t->text;
}

BoxId WeChatClient::focus(WindowId w) const
{
    const auto it = windows_.find(w);
    return it == windows_.end() ? BoxId::NONE : it->second.focus;
}

void WeChatClient::log_event(WindowId w, const std::string& kind, Point at, const std::string& detail)
{
    events_.push_back({desktop_.clock().monotonic(), desktop_.window_title(w), kind, at, detail});
}

bool WeChatClient::fault(FaultKind k, int occurrence, const std::string& field) const
{
    return fault_at(k, occurrence, field) != nullptr;
}

const Fault* WeChatClient::fault_at(FaultKind k, int occurrence, const std::string& field) const
{
    for (const Fault& f : scenario_.faults) {
        if (f.kind == k && (f.field.empty() || f.field == field) && f.strikes(occurrence)) {
            return &f;
        }
    }
    return nullptr;
}

// ---- layouts

std::vector<Item> WeChatClient::layout(WindowId w)
{
    std::lock_guard lock(desktop_.mutex());
    const auto kind = kind_of(w);
    if (!kind) {
        return {};
    }
    const Rect r = logical_rect(w);
    switch (*kind) {
    case WinKind::MAIN: return layout_main(r.width(), r.height());
    case WinKind::MENU: return layout_menu(r.width(), r.height());
    case WinKind::ADD: return layout_add(r.width(), r.height());
    case WinKind::APPLY: return layout_apply(r.width(), r.height());
    case WinKind::DROPDOWN: return layout_dropdown(r.width(), r.height());
    case WinKind::PROMPT: return layout_prompt(r.width(), r.height());
    case WinKind::AUX: break;
    }
    return {};
}

std::vector<SearchResult> WeChatClient::main_results() const
{
    const std::string typed = utils::trim(main_search_.text);
    std::vector<SearchResult> out;
    if (typed.empty()) {
        return out;
    }
    const auto has = [&typed](const std::string& name) { return name.find(typed) != std::string::npos; };
    if (page_ == Page::FAVORITES) {
        for (const auto& f : scenario_.favorites) {
            if (has(f)) {
                out.push_back({"收藏", f, false});
            }
        }
        return out;
    }
    if (has(FILE_HELPER)) {
        out.push_back({"功能", FILE_HELPER, false});
    }
    std::vector<std::string> contacts;
    for (const auto& c : scenario_.chats) {
        if (c != FILE_HELPER && has(c) && !contains(contacts, c)) {
            contacts.push_back(c);
        }
    }
    for (const auto& p : scenario_.directory) {
        const std::string name = p.remark.empty() ? p.nickname : p.remark;
        if (p.kind == PersonKind::FRIEND && has(name) && !contains(contacts, name)) {
            contacts.push_back(name);
        }
    }
    for (const auto& c : contacts) {
        out.push_back({"联系人", c, false});
    }
    out.push_back({"搜一搜", typed, true});
    return out;
}

std::vector<Item> WeChatClient::layout_main(int W, int H)
{
    std::vector<Item> out;
    out.push_back(fill({0, 0, W, H}, CHAT_BG));
    // Icon rail.
    out.push_back(fill({0, 0, RAIL_W, H}, RAIL));
    out.push_back(shape(Item::Op::AVATAR, {15, 36, 51, 72}, {0x5B, 0x8D, 0xC9}, scenario_.self_name));
    const struct {
        int y;
        const char* icon;
        HitKind hit;
        bool on;
    } rail[] = {
        {124, "chat", HitKind::RAIL_CHAT, page_ == Page::CHAT},
        {172, "contacts", HitKind::RAIL_OTHER, false},
        {220, "favorites", HitKind::RAIL_FAVORITES, page_ == Page::FAVORITES},
        {268, "files", HitKind::RAIL_OTHER, false},
        {316, "moments", HitKind::RAIL_OTHER, false},
        {H - 36, "settings", HitKind::RAIL_OTHER, false},
    };
    for (const auto& icon : rail) {
        out.push_back(shape(Item::Op::ICON, {13, icon.y - 20, 53, icon.y + 20}, icon.on ? GREEN : RAIL_IDLE, icon.icon,
                            {icon.hit, 0}));
    }

    // Session column with the search row.
    out.push_back(fill({RAIL_W, 0, LIST_R, H}, LIST_BG));
    out.push_back(fill({LIST_R - 1, 0, LIST_R, H}, DIVIDER));
    const bool search_focused = focus(main_window()) == BoxId::MAIN_SEARCH;
    if (search_focused) {
        out.push_back(bordered(MAIN_SEARCH_BOX, DIVIDER, WHITE, {HitKind::BOX, static_cast<int>(BoxId::MAIN_SEARCH)}));
    } else {
        out.push_back(round(MAIN_SEARCH_BOX, SEARCH_BG, 4, {HitKind::BOX, static_cast<int>(BoxId::MAIN_SEARCH)}));
    }
    out.push_back(shape(Item::Op::ICON, {84, 24, 98, 38}, {0x8C, 0x8C, 0x8C}, "search"));
    const Rect search_clip{100, MAIN_SEARCH_BOX.top, MAIN_SEARCH_BOX.right - 6, MAIN_SEARCH_BOX.bottom};
    if (main_search_.text.empty()) {
        out.push_back(text(102, 22, "搜索", 13, {0x9A, 0x9A, 0x9A}, false, search_clip));
    } else {
        out.push_back(text(102, 22, main_search_.text, 13, TEXT_MAIN, false, search_clip));
    }
    // Counted by confirmed searches: at 1 the "+" is faint from the start, a
    // later `at` lets a check of the client pass first.
    const bool faint = fault(FaultKind::PLUS_UNRECOGNISABLE, searches_ + 1);
    out.push_back(shape(faint ? Item::Op::FAINT_PLUS : Item::Op::PLUS, PLUS_BOX, faint ? FAINT : PLUS_GREY, {},
                        {HitKind::PLUS, 0}));

    // The list: chats, search results or favourites groups.
    const auto results = main_results();
    int y = HEADER_H;
    if (!utils::trim(main_search_.text).empty()) {
        std::string section;
        for (std::size_t i = 0; i < results.size() && y < H; ++i) {
            const SearchResult& r = results[i];
            if (r.section != section) {
                section = r.section;
                out.push_back(text(78, y + 8, section, 12, TEXT_GREY));
                y += 32;
            }
            out.push_back(area({RAIL_W, y, LIST_R - 1, y + 56}, {HitKind::RESULT_ROW, static_cast<int>(i)}));
            if (r.web) {
                out.push_back(round({78, y + 10, 114, y + 46}, GREEN, 4));
                out.push_back(shape(Item::Op::ICON, {88, y + 20, 104, y + 36}, WHITE, "search"));
            } else {
                out.push_back(shape(Item::Op::AVATAR, {78, y + 10, 114, y + 46}, {}, r.name));
            }
            out.push_back(text(124, y + 18, r.name, 14, TEXT_MAIN, false, {124, y, LIST_R - 8, y + 56}));
            y += 56;
        }
        if (results.empty()) {
            out.push_back(centred_text({RAIL_W, y + 20, LIST_R, y + 60}, "无搜索结果", 13, TEXT_GREY));
        }
    } else if (page_ == Page::CHAT) {
        for (std::size_t i = 0; i < scenario_.chats.size() && y < H; ++i) {
            const std::string& name = scenario_.chats[i];
            if (name == open_chat_) {
                out.push_back(fill({RAIL_W, y, LIST_R - 1, y + CHAT_ROW_H}, SELECTED_ROW));
            }
            out.push_back(area({RAIL_W, y, LIST_R - 1, y + CHAT_ROW_H}, {HitKind::CHAT_ROW, static_cast<int>(i)}));
            out.push_back(shape(Item::Op::AVATAR, {78, y + 12, 118, y + 52}, {}, name));
            out.push_back(text(128, y + 13, name, 14, TEXT_MAIN, false, {128, y, LIST_R - 8, y + CHAT_ROW_H}));
            std::string preview;
            for (const auto& m : messages_) {
                if (m.chat == name) {
                    preview = m.text;
                }
            }
            if (!preview.empty()) {
                out.push_back(text(128, y + 37, preview, 12, {0x99, 0x99, 0x99}, false, {128, y, LIST_R - 8, y + 64}));
            }
            y += CHAT_ROW_H;
        }
    } else {
        bool first = true;
        for (const char* group : FAVORITE_GROUPS) {
            if (first) {
                out.push_back(fill({RAIL_W, y, LIST_R - 1, y + 40}, SELECTED_ROW));
            }
            out.push_back(text(90, y + 11, group, 14, TEXT_MAIN));
            y += 40;
            first = false;
        }
    }

    // Title-bar buttons and the right-hand area.
    out.push_back(area({LIST_R, 0, W - 92, 30}, {HitKind::TITLE_BAR, 0}));
    out.push_back(shape(Item::Op::GLYPH_MIN, {W - 92, 0, W - 62, 30}, GLYPH, {}, {HitKind::MINIMIZE, 0}));
    out.push_back(shape(Item::Op::GLYPH_CLOSE, {W - 32, 0, W, 30}, GLYPH, {}, {HitKind::CLOSE, 0}));
    if (page_ == Page::FAVORITES) {
        out.push_back(text(340, 22, "全部收藏", 16, TEXT_MAIN));
        out.push_back(fill({LIST_R, HEADER_H, W, HEADER_H + 1}, LINE));
        int fy = 80;
        for (const auto& f : scenario_.favorites) {
            if (fy + 64 > H) {
                break;
            }
            out.push_back(round({336, fy, W - 20, fy + 64}, WHITE, 4));
            out.push_back(text(352, fy + 10, f, 14, TEXT_MAIN, false, {336, fy, W - 28, fy + 64}));
            out.push_back(text(352, fy + 36, "笔记", 12, TEXT_GREY));
            fy += 76;
        }
    } else if (!open_chat_.empty()) {
        out.push_back(text(340, 22, open_chat_, 16, TEXT_MAIN));
        out.push_back(fill({LIST_R, HEADER_H, W, HEADER_H + 1}, LINE));
        // The input area takes the lowest quarter of the window, its text below a toolbar.
        const int input_top = static_cast<int>(H * 0.75);
        std::vector<const ChatMessage*> mine;
        for (const auto& m : messages_) {
            if (m.chat == open_chat_) {
                mine.push_back(&m);
            }
        }
        const int fit = std::max(0, (input_top - HEADER_H - 20) / 52);
        const std::size_t first = mine.size() > static_cast<std::size_t>(fit) ? mine.size() - fit : 0;
        int my = HEADER_H + 20;
        for (std::size_t i = first; i < mine.size(); ++i) {
            const int bw = std::min(text_width(mine[i]->text, 14) + 24, W - LIST_R - 120);
            out.push_back(round({W - 76 - bw, my, W - 76, my + 38}, BUBBLE, 4));
            out.push_back(
                text(W - 64 - bw, my + 9, mine[i]->text, 14, TEXT_MAIN, false, {W - 76 - bw, my, W - 82, my + 38}));
            out.push_back(
                shape(Item::Op::AVATAR, {W - 64, my, W - 26, my + 38}, {0x5B, 0x8D, 0xC9}, scenario_.self_name));
            my += 52;
        }
        out.push_back(fill({LIST_R, input_top, W, input_top + 1}, LINE));
        out.push_back(shape(Item::Op::ICON, {336, input_top + 10, 356, input_top + 30}, GLYPH, "emoji"));
        out.push_back(area({LIST_R, input_top + 1, W, H - 52}, {HitKind::BOX, static_cast<int>(BoxId::CHAT_INPUT)}));
        const auto it = chat_inputs_.find(open_chat_);
        if (it != chat_inputs_.end() && !it->second.text.empty()) {
            const auto lines = wrap(it->second.text, 14, W - LIST_R - 40);
            int ly = input_top + 40;
            for (const auto& l : lines) {
                out.push_back(text(336, ly, l, 14, TEXT_MAIN, false, {LIST_R, input_top + 36, W - 20, H - 52}));
                ly += 22;
            }
        }
        out.push_back(round({W - 120, H - 46, W - 20, H - 14}, {0xE9, 0xE9, 0xE9}, 4, {HitKind::SEND, 0}));
        out.push_back(centred_text({W - 120, H - 46, W - 20, H - 14}, "发送(S)", 14, GREEN));
    } else {
        out.push_back(shape(Item::Op::ICON, {(LIST_R + W) / 2 - 40, H / 2 - 40, (LIST_R + W) / 2 + 40, H / 2 + 40},
                            {0xDC, 0xDC, 0xDC}, "logo"));
    }
    return out;
}

std::vector<Item> WeChatClient::layout_menu(int W, int H)
{
    std::vector<Item> out;
    out.push_back(bordered({0, 0, W, H}, BOX_BORDER, WHITE));
    for (std::size_t i = 0; i < scenario_.plus_menu.size(); ++i) {
        const int y = 6 + static_cast<int>(i) * MENU_ROW_H;
        out.push_back(area({0, y, W, y + MENU_ROW_H}, {HitKind::MENU_ITEM, static_cast<int>(i)}));
        out.push_back(text(20, y + 10, scenario_.plus_menu[i], 14, TEXT_MAIN));
    }
    return out;
}

std::vector<Item> WeChatClient::layout_add(int W, int H)
{
    std::vector<Item> out;
    out.push_back(fill({0, 0, W, H}, WHITE));
    out.push_back(area({0, 0, W - 40, 36}, {HitKind::TITLE_BAR, 0}));
    out.push_back(text(20, 10, ADD_TITLE, 14, TEXT_MAIN));
    out.push_back(shape(Item::Op::GLYPH_CLOSE, {W - 40, 0, W, 36}, GLYPH, {}, {HitKind::CLOSE, 0}));
    const Rect box{20, 48, W - 20, 84};
    out.push_back(round(box, FIELD_BG, 4, {HitKind::BOX, static_cast<int>(BoxId::ADD_SEARCH)}));
    out.push_back(shape(Item::Op::ICON, {30, 59, 44, 73}, {0x8C, 0x8C, 0x8C}, "search"));
    const Rect clip{50, box.top, box.right - 8, box.bottom};
    if (add_.search.text.empty()) {
        out.push_back(text(52, 56, "微信号/手机号", 14, PLACEHOLDER, false, clip));
    } else {
        out.push_back(text(52, 56, add_.search.text, 14, TEXT_MAIN, false, clip));
        button(out, {W - 96, 96, W - 20, 128}, "搜索", true, {HitKind::SEARCH_BUTTON, 0});
    }

    const int y0 = 148;
    if (add_.searching) {
        out.push_back(centred_text({0, y0, W, y0 + 40}, "正在搜索…", 13, TEXT_GREY));
    } else if (add_.result) {
        const Person& p = *add_.result;
        switch (p.kind) {
        case PersonKind::STRANGER:
            out.push_back(shape(Item::Op::AVATAR, {20, y0, 84, y0 + 64}, {}, p.nickname));
            out.push_back(text(100, y0 + 6, p.nickname, 16, TEXT_MAIN, true));
            out.push_back(text(100, y0 + 38, "地区：" + p.region, 12, TEXT_GREY));
            out.push_back(fill({20, y0 + 84, W - 20, y0 + 85}, LINE));
            button(out, {W / 2 - 84, y0 + 104, W / 2 + 84, y0 + 140}, "添加到通讯录", true,
                   {HitKind::ADD_TO_CONTACTS, 0});
            break;
        case PersonKind::FRIEND: {
            out.push_back(shape(Item::Op::AVATAR, {20, y0, 84, y0 + 64}, {}, p.nickname));
            out.push_back(text(100, y0 + 2, p.remark.empty() ? p.nickname : p.remark, 16, TEXT_MAIN, true));
            out.push_back(text(100, y0 + 28, "昵称：" + p.nickname, 12, TEXT_GREY));
            out.push_back(text(100, y0 + 46, "微信号：" + p.wechat_id, 12, TEXT_GREY));
            out.push_back(fill({20, y0 + 84, W - 20, y0 + 85}, LINE));
            out.push_back(text(20, y0 + 96, "朋友资料", 13, TEXT_GREY));
            int y = y0 + 126;
            const auto row = [&](const std::string& label, const std::string& value) {
                out.push_back(text(20, y, label, 14, TEXT_GREY));
                out.push_back(text(96, y, value, 14, TEXT_MAIN, false, {96, y, W - 20, y + 30}));
                y += 32;
            };
            if (!p.remark.empty()) {
                row("备注", p.remark);
            }
            if (!p.tags.empty()) {
                std::string joined;
                for (const auto& t : p.tags) {
                    joined += (joined.empty() ? "" : "，") + t;
                }
                row("标签", joined);
            }
            row("来源", "通过搜索手机号添加");
            // A short window cuts the button off.
            if (H - 64 >= y + 8) {
                button(out, {W / 2 - 84, H - 64, W / 2 + 84, H - 28}, "发消息", true, {HitKind::SEND_MESSAGE, 0});
            }
            break;
        }
        case PersonKind::NOT_FOUND:
            out.push_back(centred_text({0, y0 + 10, W, y0 + 40}, "无法找到该用户", 14, TEXT_MAIN));
            out.push_back(centred_text({0, y0 + 40, W, y0 + 64}, "请检查你填写的账号是否正确。", 12, TEXT_GREY));
            break;
        }
    }
    return out;
}

std::vector<Item> WeChatClient::layout_apply(int W, int H)
{
    std::vector<Item> out;
    out.push_back(fill({0, 0, W, H}, WHITE));
    out.push_back(area({0, 0, W - 40, 36}, {HitKind::TITLE_BAR, 0}));
    out.push_back(text(20, 10, APPLY_TITLE, 14, TEXT_MAIN));
    out.push_back(shape(Item::Op::GLYPH_CLOSE, {W - 40, 0, W, 36}, GLYPH, {}, {HitKind::CLOSE, 0}));

    out.push_back(text(20, 50, "验证消息", 13, TEXT_GREY));
    const Rect verify{20, 74, W - 20, 154};
    out.push_back(bordered(verify, BOX_BORDER, WHITE, {HitKind::BOX, static_cast<int>(BoxId::VERIFY)}));
    int ly = verify.top + 8;
    for (const auto& l : wrap(apply_.verify.text, 14, verify.width() - 20)) {
        if (!l.empty()) {
            out.push_back(text(30, ly, l, 14, TEXT_MAIN, false,
                               {verify.left + 1, verify.top + 1, verify.right - 1, verify.bottom - 1}));
        }
        ly += 22;
    }

    out.push_back(text(20, 168, "备注", 13, TEXT_GREY));
    const Rect remark{20, 192, W - 20, 228};
    out.push_back(bordered(remark, BOX_BORDER, WHITE, {HitKind::BOX, static_cast<int>(BoxId::REMARK)}));
    if (!apply_.remark.text.empty()) {
        out.push_back(text(30, 200, apply_.remark.text, 14, TEXT_MAIN, false, {21, 193, W - 21, 227}));
    }

    out.push_back(text(20, 242, "标签", 13, TEXT_GREY));
    const Rect tag{20, TAG_BOX_TOP, W - 20, TAG_BOX_BOTTOM};
    out.push_back(bordered(tag, BOX_BORDER, WHITE, {HitKind::BOX, static_cast<int>(BoxId::TAG)}));
    int x = 28;
    const Rect tag_clip{21, TAG_BOX_TOP + 1, W - 21, TAG_BOX_BOTTOM - 1};
    for (const auto& chip : apply_.chips) {
        const int w = text_width(chip, 13) + 16;
        out.push_back(round({x, TAG_BOX_TOP + 6, x + w, TAG_BOX_BOTTOM - 6}, {0xE8, 0xF7, 0xEE}, 4));
        out.push_back(text(x + 8, TAG_BOX_TOP + 8, chip, 13, GREEN, false, tag_clip));
        x += w + 6;
    }
    if (!apply_.tag.text.empty()) {
        out.push_back(text(x + 2, TAG_BOX_TOP + 7, apply_.tag.text, 14, TEXT_MAIN, false, tag_clip));
    } else if (apply_.chips.empty()) {
        out.push_back(text(30, TAG_BOX_TOP + 7, TAG_PLACEHOLDER, 14, PLACEHOLDER, false, tag_clip));
    }

    out.push_back(text(20, 318, "朋友权限", 13, TEXT_GREY));
    const char* const options[] = {"聊天、朋友圈、微信运动等", "仅聊天"};
    for (int i = 0; i < 2; ++i) {
        const int y = 344 + i * 32;
        out.push_back(area({20, y, W - 20, y + 28}, {HitKind::PERMISSION, i}));
        Item radio = shape(Item::Op::RADIO, {22, y + 6, 38, y + 22}, apply_.permission == i ? GREEN : PLACEHOLDER);
        radio.bold = apply_.permission == i;
        out.push_back(radio);
        out.push_back(text(46, y + 4, options[i], 14, TEXT_MAIN));
    }

    button(out, {W / 2 - 108, H - 60, W / 2 - 12, H - 28}, "取消", false, {HitKind::CANCEL, 0});
    button(out, {W / 2 + 12, H - 60, W / 2 + 108, H - 28}, "确定", true, {HitKind::CONFIRM, 0});
    return out;
}

std::vector<WeChatClient::DropRow> WeChatClient::drop_rows() const
{
    const std::string typed = utils::trim(apply_.tag.text);
    std::vector<std::string> all = tags_;
    for (const auto& c : apply_.created) {
        if (!contains(all, c)) {
            all.push_back(c);
        }
    }
    std::vector<DropRow> rows;
    if (!typed.empty() && !contains(all, typed)) {
        rows.push_back({std::string(CREATE_TAG) + "“" + typed + "”", typed, true, false});
    }
    for (const auto& t : all) {
        if (typed.empty() || t.find(typed) != std::string::npos) {
            rows.push_back({t, t, false, contains(apply_.pending, t)});
        }
    }
    return rows;
}

std::vector<Item> WeChatClient::layout_dropdown(int W, int H)
{
    std::vector<Item> out;
    out.push_back(bordered({0, 0, W, H}, BOX_BORDER, WHITE));
    const auto rows = drop_rows();
    if (rows.empty()) {
        out.push_back(text(16, 13, "暂无标签", 14, PLACEHOLDER));
        return out;
    }
    const Rect clip{1, 1, W - 1, H - 1};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const int y = 4 + (static_cast<int>(i) - apply_.scroll) * DROP_ROW_H;
        if (y + DROP_ROW_H <= 0 || y >= H) {
            continue;
        }
        out.push_back(area({0, y, W, y + DROP_ROW_H}, {HitKind::DROP_ROW, static_cast<int>(i)}));
        out.push_back(text(16, y + 8, rows[i].text, 14, rows[i].create ? GREEN : TEXT_MAIN, false, clip));
        if (rows[i].selected) {
            out.push_back(shape(Item::Op::CHECK, {W - 36, y + 10, W - 20, y + 26}, GREEN));
        }
    }
    return out;
}

std::vector<Item> WeChatClient::layout_prompt(int W, int H)
{
    std::vector<Item> out;
    out.push_back(bordered({0, 0, W, H}, BOX_BORDER, WHITE));
    int y = 34;
    for (const auto& l : wrap(prompt_text_, 14, W - 48)) {
        out.push_back(centred_text({0, y, W, y + 22}, l, 14, TEXT_MAIN));
        y += 22;
    }
    button(out, {W / 2 - 48, H - 52, W / 2 + 48, H - 20}, "确定", true, {HitKind::PROMPT_OK, 0});
    return out;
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
            return Point{origin->left + px((it->r.left + it->r.right) / 2.0),
                         origin->top + px((it->r.top + it->r.bottom) / 2.0)};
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

// ---- input

void WeChatClient::on_click(SimDesktop&, WindowId w, Point local)
{
    const auto kind = kind_of(w);
    if (!kind) {
        return;
    }
    const Hit hit = hit_test(w, local).value_or(Hit{});
    log_event(w, "click", local, std::to_string(static_cast<int>(hit.kind)));

    // A popup closes on any click elsewhere, and that click does nothing else.
    if (const WindowId menu = window_of(WinKind::MENU); menu != 0 && w != menu) {
        close_window(menu);
        if (*kind == WinKind::MAIN) {
            return;
        }
    }
    if (const WindowId drop = window_of(WinKind::DROPDOWN); drop != 0 && w != drop) {
        if (*kind == WinKind::APPLY && hit.kind == HitKind::TITLE_BAR) {
            return;  // the title bar does not close the drop-down
        }
        // Only a click on blank space of the application window takes the
        // drop-down's selection; any other click drops it.
        close_dropdown(*kind == WinKind::APPLY && hit.kind == HitKind::NONE);
        return;
    }

    switch (*kind) {
    case WinKind::MAIN: click_main(hit); break;
    case WinKind::MENU:
        if (hit.kind == HitKind::MENU_ITEM) {
            const std::string item = scenario_.plus_menu.at(static_cast<std::size_t>(hit.index));
            close_window(w);
            if (item == ADD_TITLE) {
                later(scenario_.delays.add_window, [this](SimDesktop&) { open_add_window(); });
            }
        }
        break;
    case WinKind::ADD: click_add(hit); break;
    case WinKind::APPLY:
        click_apply(hit, {static_cast<int>(local.x / scale()), static_cast<int>(local.y / scale())});
        break;
    case WinKind::DROPDOWN: click_dropdown(hit); break;
    case WinKind::PROMPT:
        if (hit.kind == HitKind::PROMPT_OK) {
            close_window(w);
        }
        break;
    case WinKind::AUX: break;
    }
}

void WeChatClient::click_main(Hit hit)
{
    const WindowId m = main_window();
    switch (hit.kind) {
    case HitKind::RAIL_CHAT:
        page_ = Page::CHAT;
        main_search_ = {};
        windows_[m].focus = BoxId::NONE;
        break;
    case HitKind::RAIL_FAVORITES:
        page_ = Page::FAVORITES;
        main_search_ = {};
        windows_[m].focus = BoxId::NONE;
        break;
    case HitKind::BOX: {
        const auto b = static_cast<BoxId>(hit.index);
        if (b == BoxId::CHAT_INPUT && open_chat_.empty()) {
            break;
        }
        windows_[m].focus = b;
        break;
    }
    case HitKind::PLUS:
        later(scenario_.delays.menu, [this](SimDesktop&) {
            const WindowId main = main_window();
            if (main == 0 || window_of(WinKind::MENU) != 0) {
                return;
            }
            const Rect r = desktop_.restored_rect(main).value_or(Rect{});
            const int left = r.left + px(PLUS_BOX.left);
            const int top = r.top + px(PLUS_BOX.bottom + 4);
            const int h = 12 + static_cast<int>(scenario_.plus_menu.size()) * MENU_ROW_H;
            open_window(WinKind::MENU, "", {left, top, left + px(MENU_W), top + px(h)}, false, main);
        });
        break;
    case HitKind::CHAT_ROW: open_chat_named(scenario_.chats.at(static_cast<std::size_t>(hit.index))); break;
    case HitKind::RESULT_ROW: {
        const auto results = main_results();
        const SearchResult r = results.at(static_cast<std::size_t>(hit.index));
        if (r.section == "收藏") {
            break;
        }
        main_search_ = {};
        windows_[m].focus = BoxId::NONE;
        if (!r.web) {
            open_chat_named(r.name);
        }
        break;
    }
    case HitKind::SEND: enter_in(BoxId::CHAT_INPUT); break;
    case HitKind::MINIMIZE: desktop_.minimize(m); break;
    case HitKind::CLOSE: desktop_.show(m, false); break;
    default: break;
    }
}

void WeChatClient::open_chat_named(const std::string& name)
{
    page_ = Page::CHAT;
    open_chat_ = name;
    main_search_ = {};
    if (!contains(scenario_.chats, name)) {
        scenario_.chats.insert(scenario_.chats.begin(), name);
    }
    if (const WindowId m = main_window()) {
        windows_[m].focus = BoxId::CHAT_INPUT;
    }
}

void WeChatClient::open_add_window()
{
    if (const WindowId existing = window_of(WinKind::ADD)) {
        desktop_.force_foreground(existing);
        return;
    }
    add_ = {};
    const int h = scenario_.add_window_height;
    const WindowId w = open_window(WinKind::ADD, ADD_TITLE, centred_over(main_window(), ADD_W, h), true, 0);
    windows_[w].focus = BoxId::ADD_SEARCH;
}

void WeChatClient::click_add(Hit hit)
{
    const WindowId w = window_of(WinKind::ADD);
    switch (hit.kind) {
    case HitKind::BOX: windows_[w].focus = static_cast<BoxId>(hit.index); break;
    case HitKind::SEARCH_BUTTON: start_search(); break;
    case HitKind::ADD_TO_CONTACTS:
        later(scenario_.delays.apply_window, [this](SimDesktop&) { open_apply_window(); });
        break;
    case HitKind::SEND_MESSAGE: {
        const Person p = *add_.result;
        close_window(w);
        open_chat_named(p.remark.empty() ? p.nickname : p.remark);
        if (const WindowId m = main_window()) {
            desktop_.restore(m);
        }
        break;
    }
    case HitKind::CLOSE: close_window(w); break;
    default: break;
    }
}

void WeChatClient::start_search()
{
    const std::string number = strip_spaces(add_.search.text);
    if (number.empty()) {
        return;
    }
    const int n = ++searches_;
    if (fault(FaultKind::MAIN_VANISH, n)) {
        vanish();
        return;
    }
    if (fault(FaultKind::FOCUS_THIEF, n)) {
        steal_focus();
    }
    add_.searching = true;
    add_.result.reset();
    add_.searched = number;
    later(scenario_.delays.search, [this, n, number](SimDesktop&) {
        const WindowId w = window_of(WinKind::ADD);
        if (w == 0 || add_.searched != number || !add_.searching) {
            return;
        }
        add_.searching = false;
        if (fault(FaultKind::RISK_ON_SEARCH, n)) {
            show_prompt(w, scenario_.risk_text);
            return;
        }
        Person found;
        found.phone = number;
        found.kind = PersonKind::NOT_FOUND;
        for (const auto& p : scenario_.directory) {
            if (p.phone == number) {
                found = p;
            }
        }
        add_.result = found;
    });
}

void WeChatClient::open_apply_window()
{
    const WindowId add = window_of(WinKind::ADD);
    if (add == 0 || !add_.result || add_.result->kind != PersonKind::STRANGER) {
        return;
    }
    if (const WindowId existing = window_of(WinKind::APPLY)) {
        desktop_.force_foreground(existing);
        return;
    }
    apply_ = {};
    apply_.phone = add_.result->phone;
    apply_.nickname = add_.result->nickname;
    apply_.verify.text = "我是" + scenario_.self_name;
    apply_.remark.text = add_.result->nickname;
    Rect r = centred_over(add, APPLY_W, APPLY_H);
    const WindowId w = open_window(WinKind::APPLY, APPLY_TITLE, r, true, 0);
    windows_[w].focus = BoxId::VERIFY;
    if (fault(FaultKind::RISK_ON_APPLY_OPEN, ++apply_opens_)) {
        show_prompt(w, scenario_.risk_text);
    }
}

void WeChatClient::click_apply(Hit hit, Point)
{
    const WindowId w = window_of(WinKind::APPLY);
    switch (hit.kind) {
    case HitKind::BOX: {
        const auto b = static_cast<BoxId>(hit.index);
        windows_[w].focus = b;
        if (b == BoxId::TAG) {
            open_dropdown();
        }
        break;
    }
    case HitKind::PERMISSION: apply_.permission = hit.index; break;
    case HitKind::CANCEL:
    case HitKind::CLOSE: close_window(w); break;
    case HitKind::CONFIRM: confirm_application(); break;
    default: break;
    }
}

void WeChatClient::confirm_application()
{
    const WindowId w = window_of(WinKind::APPLY);
    const int n = ++confirms_;
    if (fault(FaultKind::APPLY_STAYS_OPEN, n)) {
        return;
    }
    const Fault* risk = fault_at(FaultKind::RISK_AFTER_CONFIRM, n);
    if (risk != nullptr && !risk->sent) {
        show_prompt(w, scenario_.risk_text);
        return;
    }
    journal_.record({apply_.phone, apply_.verify.text, apply_.remark.text, apply_.chips,
                     utils::format_datetime(desktop_.clock().now())});
    later(scenario_.delays.close_after_confirm, [this, w, risk](SimDesktop&) {
        if (desktop_.is_window(w)) {
            close_window(w);
        }
        if (risk != nullptr) {
            show_prompt(window_of(WinKind::ADD) != 0 ? window_of(WinKind::ADD) : main_window(), scenario_.risk_text);
        }
    });
}

void WeChatClient::show_prompt(WindowId over, const std::string& message)
{
    if (const WindowId old = window_of(WinKind::PROMPT)) {
        close_window(old);
    }
    prompt_text_ = message;
    open_window(WinKind::PROMPT, "", centred_over(over, PROMPT_W, PROMPT_H), false, over);
}

// ---- the tag drop-down

void WeChatClient::open_dropdown()
{
    const WindowId apply = window_of(WinKind::APPLY);
    if (apply == 0 || window_of(WinKind::DROPDOWN) != 0) {
        return;
    }
    apply_.pending = apply_.chips;
    apply_.created.clear();
    apply_.scroll = 0;
    open_window(WinKind::DROPDOWN, "", {0, 0, 1, 1}, false, apply);
    refresh_dropdown();
}

void WeChatClient::refresh_dropdown()
{
    const WindowId drop = window_of(WinKind::DROPDOWN);
    const WindowId apply = window_of(WinKind::APPLY);
    if (drop == 0 || apply == 0) {
        return;
    }
    const int rows = static_cast<int>(drop_rows().size());
    apply_.scroll = std::clamp(apply_.scroll, 0, std::max(0, rows - DROP_ROWS_SHOWN));
    const int shown = std::clamp(rows, 1, DROP_ROWS_SHOWN);
    const Rect a = desktop_.restored_rect(apply).value_or(Rect{});
    const int left = a.left + px(20);
    const int top = a.top + px(TAG_BOX_BOTTOM + 4);
    desktop_.move_window(drop, {left, top, left + px(APPLY_W - 40), top + px(shown * DROP_ROW_H + 8)});
}

void WeChatClient::click_dropdown(Hit hit)
{
    if (hit.kind != HitKind::DROP_ROW) {
        return;
    }
    const auto rows = drop_rows();
    const DropRow row = rows.at(static_cast<std::size_t>(hit.index));
    if (row.create) {
        apply_.created.push_back(row.tag);
        apply_.pending.push_back(row.tag);
        apply_.tag = {};
    } else if (contains(apply_.pending, row.tag)) {
        apply_.pending.erase(std::remove(apply_.pending.begin(), apply_.pending.end(), row.tag), apply_.pending.end());
    } else {
        apply_.pending.push_back(row.tag);
    }
    refresh_dropdown();
}

void WeChatClient::close_dropdown(bool commit)
{
    const WindowId drop = window_of(WinKind::DROPDOWN);
    if (drop == 0) {
        return;
    }
    if (commit && !fault(FaultKind::TAG_NOT_SETTLE, ++tag_commits_)) {
        apply_.chips = apply_.pending;
        for (const auto& t : apply_.created) {
            if (contains(apply_.chips, t) && !contains(tags_, t)) {
                tags_.push_back(t);
            }
        }
    }
    apply_.pending.clear();
    apply_.created.clear();
    apply_.tag = {};
    close_window(drop);
}

void WeChatClient::on_wheel(SimDesktop&, WindowId w, Point local, int notches)
{
    log_event(w, "wheel", local, std::to_string(notches));
    if (kind_of(w) == WinKind::DROPDOWN) {
        apply_.scroll -= notches;
        refresh_dropdown();
    }
}

// ---- keys

void WeChatClient::on_char(SimDesktop&, WindowId w, char32_t c)
{
    log_event(w, "char", {}, utils::to_utf8(c));
    const auto kind = kind_of(w);
    if (!kind) {
        return;
    }
    const BoxId b = *kind == WinKind::DROPDOWN ? BoxId::TAG : focus(w);
    char_into(b, c);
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
            close_window(w);
        }
        return;
    }
    key_into(*kind == WinKind::DROPDOWN ? BoxId::TAG : focus(w), k);
}

void WeChatClient::char_into(BoxId b, char32_t c)
{
    TextBox* t = box(b);
    if (t == nullptr || c < 0x20 || c == 0x7F) {
        return;
    }
    if (t->all_selected) {
        t->text.clear();
        t->all_selected = false;
    }
    t->text += utils::to_utf8(c);
    edited(b);
}

void WeChatClient::key_into(BoxId b, Key k)
{
    TextBox* t = box(b);
    if (t == nullptr) {
        return;
    }
    switch (k) {
    case Key::SELECT_ALL: t->all_selected = !t->text.empty(); return;
    case Key::PASTE: paste_into(b); return;
    case Key::DEL:
        // The caret sits at the end: Delete removes only a selection.
        if (t->all_selected) {
            t->text.clear();
        }
        break;
    case Key::BACKSPACE: t->text = t->all_selected ? std::string() : drop_last(t->text); break;
    case Key::ENTER:
        t->all_selected = false;
        enter_in(b);
        return;
    }
    t->all_selected = false;
    edited(b);
}

void WeChatClient::paste_into(BoxId b)
{
    TextBox* t = box(b);
    const std::string field = field_name(b);
    const int n = ++pastes_;
    const int nf = ++field_pastes_[field];
    for (const Fault& f : scenario_.faults) {
        if (f.kind == FaultKind::PASTE_LOST && (f.field.empty() ? f.strikes(n) : f.field == field && f.strikes(nf))) {
            return;
        }
    }
    std::string clip = desktop_.clipboard_text().value_or("");
    if (b != BoxId::VERIFY && b != BoxId::CHAT_INPUT) {
        clip.erase(std::remove(clip.begin(), clip.end(), '\n'), clip.end());
        clip.erase(std::remove(clip.begin(), clip.end(), '\r'), clip.end());
    }
    if (fault(FaultKind::READBACK_WRONG, nf, field)) {
        clip = drop_last(clip);
    }
    if (t->all_selected) {
        t->text.clear();
        t->all_selected = false;
    }
    t->text += clip;
    edited(b);
}

void WeChatClient::edited(BoxId b)
{
    if (b == BoxId::ADD_SEARCH) {
        // Results belong to a confirmed search; editing the number hides them.
        add_.result.reset();
        add_.searching = false;
        add_.searched.clear();
    } else if (b == BoxId::TAG) {
        if (window_of(WinKind::DROPDOWN) == 0) {
            open_dropdown();
        }
        apply_.scroll = 0;
        refresh_dropdown();
    }
}

void WeChatClient::enter_in(BoxId b)
{
    switch (b) {
    case BoxId::MAIN_SEARCH: {
        if (page_ != Page::CHAT) {
            return;
        }
        const auto results = main_results();
        if (!results.empty() && !results.front().web) {
            open_chat_named(results.front().name);
        }
        return;
    }
    case BoxId::ADD_SEARCH: start_search(); return;
    case BoxId::CHAT_INPUT: {
        TextBox* t = box(b);
        if (t == nullptr || utils::trim(t->text).empty()) {
            return;
        }
        messages_.push_back({open_chat_, t->text, utils::format_datetime(desktop_.clock().now())});
        t->text.clear();
        return;
    }
    default: return;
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
    case WinKind::DROPDOWN: close_dropdown(false); break;
    default: close_window(w); break;
    }
}

void WeChatClient::vanish()
{
    std::vector<WindowId> ids;
    for (const auto& [id, win] : windows_) {
        ids.push_back(id);
    }
    for (WindowId id : ids) {
        desktop_.destroy_window(id);
    }
    windows_.clear();
    timers_.clear();
}

void WeChatClient::steal_focus()
{
    for (WindowId id : thieves_) {
        desktop_.force_foreground(id);
    }
}

// ---- pixels

void WeChatClient::render(SimDesktop&, WindowId w, Image& canvas)
{
    const double s = scale();
    const auto sr = [this](const Rect& r) { return Rect{px(r.left), px(r.top), px(r.right), px(r.bottom)}; };
    Font& font = shared_font();
    for (const Item& it : layout(w)) {
        const Rect r = sr(it.r);
        const double cx = (r.left + r.right) / 2.0;
        const double cy = (r.top + r.bottom) / 2.0;
        switch (it.op) {
        case Item::Op::AREA: break;
        case Item::Op::FILL: canvas.fill(r, it.color); break;
        case Item::Op::ROUND: fill_round_rect(canvas, r, px(it.radius), it.color); break;
        case Item::Op::BOX:
            canvas.fill(r, it.color2);
            stroke_rect(canvas, r, it.color, std::max(1, px(1)));
            break;
        case Item::Op::TEXT: {
            const Rect clip = sr(it.clip);
            font.draw(canvas, r.left, r.top, it.text, px(it.px), it.color, it.bold, it.clip.empty() ? nullptr : &clip);
            break;
        }
        case Item::Op::PLUS: {
            // The button's grey square with the glyph: a ring and a cross whose
            // anti-aliased strokes stay solid enough to join through their
            // edges at 100 %, as the client's glyph does.
            fill_round_rect(canvas, r, px(4), SEARCH_BG);
            const double stroke = 1.6 * s;
            ring(canvas, cx, cy, 9 * s, stroke, it.color);
            line(canvas, cx - 4.5 * s, cy, cx + 4.5 * s, cy, stroke, it.color);
            line(canvas, cx, cy - 4.5 * s, cx, cy + 4.5 * s, stroke, it.color);
            break;
        }
        case Item::Op::FAINT_PLUS:
            fill_round_rect(canvas, r, px(4), SEARCH_BG);
            line(canvas, cx - 4 * s, cy, cx + 4 * s, cy, 0.8 * s, it.color);
            line(canvas, cx, cy - 4 * s, cx, cy + 4 * s, 0.8 * s, it.color);
            break;
        case Item::Op::AVATAR: {
            std::size_t h = std::hash<std::string>{}(it.text);
            const Rgb c = it.color == Rgb{} ? Rgb{static_cast<std::uint8_t>(0x50 + h % 0x60),
                                                  static_cast<std::uint8_t>(0x80 + (h >> 8) % 0x50),
                                                  static_cast<std::uint8_t>(0x90 + (h >> 16) % 0x50)}
                                            : it.color;
            fill_round_rect(canvas, r, px(4), c);
            disc(canvas, cx, cy - r.height() * 0.12, r.height() * 0.18, {0xF0, 0xF0, 0xF0});
            break;
        }
        case Item::Op::CHECK:
            line(canvas, r.left, cy, r.left + r.width() * 0.4, r.bottom - 2 * s, 2 * s, it.color);
            line(canvas, r.left + r.width() * 0.4, r.bottom - 2 * s, r.right, r.top + 1 * s, 2 * s, it.color);
            break;
        case Item::Op::GLYPH_MIN: line(canvas, cx - 5 * s, cy, cx + 5 * s, cy, 1 * s, it.color); break;
        case Item::Op::GLYPH_CLOSE:
            line(canvas, cx - 5 * s, cy - 5 * s, cx + 5 * s, cy + 5 * s, 1 * s, it.color);
            line(canvas, cx - 5 * s, cy + 5 * s, cx + 5 * s, cy - 5 * s, 1 * s, it.color);
            break;
        case Item::Op::RADIO:
            ring(canvas, cx, cy, 7 * s, 1.2 * s, it.color);
            if (it.bold) {
                disc(canvas, cx, cy, 3.5 * s, it.color);
            }
            break;
        case Item::Op::ICON:
            if (it.text == "search") {
                ring(canvas, cx - 1.5 * s, cy - 1.5 * s, 4.5 * s, 1.4 * s, it.color);
                line(canvas, cx + 2 * s, cy + 2 * s, cx + 6 * s, cy + 6 * s, 1.4 * s, it.color);
            } else if (it.text == "chat") {
                stroke_round_rect(canvas,
                                  {px(it.r.left + 9), px(it.r.top + 10), px(it.r.right - 9), px(it.r.bottom - 13)},
                                  px(6), it.color, std::max(1, px(2)));
                line(canvas, cx - 6 * s, cy + 6 * s, cx - 9 * s, cy + 11 * s, 2 * s, it.color);
            } else if (it.text == "contacts") {
                ring(canvas, cx, cy - 5 * s, 5 * s, 2 * s, it.color);
                ring(canvas, cx, cy + 12 * s, 10 * s, 2 * s, RAIL);
                line(canvas, cx - 9 * s, cy + 9 * s, cx + 9 * s, cy + 9 * s, 2 * s, it.color);
            } else if (it.text == "favorites") {
                stroke_round_rect(canvas,
                                  {px(it.r.left + 10), px(it.r.top + 10), px(it.r.right - 10), px(it.r.bottom - 10)},
                                  px(3), it.color, std::max(1, px(2)));
                line(canvas, cx - 4 * s, cy, cx + 4 * s, cy, 2 * s, it.color);
            } else if (it.text == "files") {
                stroke_rect(canvas, {px(it.r.left + 10), px(it.r.top + 12), px(it.r.right - 10), px(it.r.bottom - 10)},
                            it.color, std::max(1, px(2)));
            } else if (it.text == "moments") {
                ring(canvas, cx, cy, 9 * s, 2 * s, it.color);
                disc(canvas, cx, cy, 3 * s, it.color);
            } else if (it.text == "settings") {
                for (int i = -1; i <= 1; ++i) {
                    line(canvas, cx - 8 * s, cy + i * 6 * s, cx + 8 * s, cy + i * 6 * s, 2 * s, it.color);
                }
            } else if (it.text == "emoji") {
                ring(canvas, cx, cy, 8 * s, 1.3 * s, it.color);
                disc(canvas, cx - 3 * s, cy - 2 * s, 1.2 * s, it.color);
                disc(canvas, cx + 3 * s, cy - 2 * s, 1.2 * s, it.color);
            } else if (it.text == "logo") {
                disc(canvas, cx - 8 * s, cy - 4 * s, 22 * s, it.color);
                disc(canvas, cx + 14 * s, cy + 10 * s, 17 * s, it.color);
            }
            break;
        }
    }
}

std::vector<DrawnText> WeChatClient::drawn_texts(WindowId w)
{
    std::lock_guard lock(desktop_.mutex());
    std::vector<DrawnText> out;
    const auto origin = desktop_.restored_rect(w);
    if (!origin) {
        return out;
    }
    Font& font = shared_font();
    for (const Item& it : layout(w)) {
        if (it.op != Item::Op::TEXT || utils::trim(it.text).empty()) {
            continue;
        }
        const int size = px(it.px);
        Rect r{px(it.r.left), px(it.r.top), 0, 0};
        r.right = r.left + font.width(it.text, size);
        r.bottom = r.top + Font::line_height(size);
        std::string shown = it.text;
        if (!it.clip.empty()) {
            const Rect clip{px(it.clip.left), px(it.clip.top), px(it.clip.right), px(it.clip.bottom)};
            // Only the characters that fit inside the clip are on screen.
            if (r.right > clip.right) {
                auto cps = utils::code_points(shown);
                while (!cps.empty() && r.left + font.width(utils::to_utf8(cps), size) > clip.right) {
                    cps.pop_back();
                }
                shown = utils::to_utf8(cps);
                r.right = r.left + font.width(shown, size);
            }
            r = intersect(r, clip);
            if (r.empty() || utils::trim(shown).empty()) {
                continue;
            }
        }
        r = {r.left + origin->left, r.top + origin->top, r.right + origin->left, r.bottom + origin->top};
        out.push_back({shown, r});
    }
    return out;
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

}  // namespace nivora::platform::sim::wechat
