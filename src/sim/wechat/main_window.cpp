#include "sim/wechat/main_window.h"

#include "sim/wechat/items.h"
#include "sim/wechat/style.h"
#include "sim/wechat/text_box.h"
#include "utils/clock.h"
#include "utils/text.h"

#include <algorithm>

namespace nivora::sim::wechat {
namespace {

using namespace items;

const char* const FAVORITE_GROUPS[] = {"全部收藏", "最近使用", "链接", "图片与视频", "笔记", "文件", "聊天记录"};

}  // namespace

MainWindow::MainWindow(SimDesktop& desktop, Scenario& scenario, ClientWindows& windows, const FaultPlan& faults)
    : desktop_(desktop), scenario_(scenario), windows_(windows), faults_(faults)
{
    page_ = scenario_.page == "favorites" ? Page::FAVORITES : Page::CHAT;
    open_chat_ = scenario_.open_chat;
}

TextBox* MainWindow::chat_input() { return open_chat_.empty() ? nullptr : &chat_inputs_[open_chat_]; }

std::vector<SearchResult> MainWindow::results() const
{
    const std::string typed = utils::trim(search_.text);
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

std::vector<Item> MainWindow::layout(int W, int H) const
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
    const bool search_focused = windows_.focus(windows_.main()) == BoxId::MAIN_SEARCH;
    if (search_focused) {
        out.push_back(bordered(MAIN_SEARCH_BOX, DIVIDER, WHITE, {HitKind::BOX, static_cast<int>(BoxId::MAIN_SEARCH)}));
    } else {
        out.push_back(round(MAIN_SEARCH_BOX, SEARCH_BG, 4, {HitKind::BOX, static_cast<int>(BoxId::MAIN_SEARCH)}));
    }
    out.push_back(shape(Item::Op::ICON, {84, 24, 98, 38}, {0x8C, 0x8C, 0x8C}, "search"));
    const Rect search_clip{100, MAIN_SEARCH_BOX.top, MAIN_SEARCH_BOX.right - 6, MAIN_SEARCH_BOX.bottom};
    if (search_.text.empty()) {
        out.push_back(text(102, 22, "搜索", 13, {0x9A, 0x9A, 0x9A}, false, search_clip));
    } else {
        out.push_back(text(102, 22, search_.text, 13, TEXT_MAIN, false, search_clip));
    }
    // Counted by confirmed searches: at 1 the "+" is faint from the start, a
    // later `at` lets a check of the client pass first.
    const bool faint = faults_.strikes(FaultKind::PLUS_UNRECOGNISABLE, faults_.searches() + 1);
    out.push_back(shape(faint ? Item::Op::FAINT_PLUS : Item::Op::PLUS, PLUS_BOX, faint ? FAINT : PLUS_GREY, {},
                        {HitKind::PLUS, 0}));

    // The list: chats, search results or favourites groups.
    if (!utils::trim(search_.text).empty()) {
        list_results(out, H);
    } else if (page_ == Page::CHAT) {
        list_chats(out, H);
    } else {
        list_favorite_groups(out);
    }

    // Title-bar buttons and the right-hand area.
    out.push_back(area({LIST_R, 0, W - 92, 30}, {HitKind::TITLE_BAR, 0}));
    out.push_back(shape(Item::Op::GLYPH_MIN, {W - 92, 0, W - 62, 30}, GLYPH, {}, {HitKind::MINIMIZE, 0}));
    out.push_back(shape(Item::Op::GLYPH_CLOSE, {W - 32, 0, W, 30}, GLYPH, {}, {HitKind::CLOSE, 0}));
    if (page_ == Page::FAVORITES) {
        show_favorites(out, W, H);
    } else if (!open_chat_.empty()) {
        show_chat(out, W, H);
    } else {
        out.push_back(shape(Item::Op::ICON, {(LIST_R + W) / 2 - 40, H / 2 - 40, (LIST_R + W) / 2 + 40, H / 2 + 40},
                            {0xDC, 0xDC, 0xDC}, "logo"));
    }
    return out;
}

void MainWindow::list_results(std::vector<Item>& out, int H) const
{
    const auto found = results();
    int y = HEADER_H;
    std::string section;
    for (std::size_t i = 0; i < found.size() && y < H; ++i) {
        const SearchResult& r = found[i];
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
    if (found.empty()) {
        out.push_back(centred_text({RAIL_W, y + 20, LIST_R, y + 60}, "无搜索结果", 13, TEXT_GREY));
    }
}

void MainWindow::list_chats(std::vector<Item>& out, int H) const
{
    int y = HEADER_H;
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
}

void MainWindow::list_favorite_groups(std::vector<Item>& out) const
{
    int y = HEADER_H;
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

void MainWindow::show_favorites(std::vector<Item>& out, int W, int H) const
{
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
}

void MainWindow::show_chat(std::vector<Item>& out, int W, int H) const
{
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
        out.push_back(shape(Item::Op::AVATAR, {W - 64, my, W - 26, my + 38}, {0x5B, 0x8D, 0xC9}, scenario_.self_name));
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
}

void MainWindow::click(Hit hit)
{
    const WindowId m = windows_.main();
    switch (hit.kind) {
    case HitKind::RAIL_CHAT:
        page_ = Page::CHAT;
        search_ = {};
        windows_.set_focus(m, BoxId::NONE);
        break;
    case HitKind::RAIL_FAVORITES:
        page_ = Page::FAVORITES;
        search_ = {};
        windows_.set_focus(m, BoxId::NONE);
        break;
    case HitKind::BOX: {
        const auto b = static_cast<BoxId>(hit.index);
        if (b == BoxId::CHAT_INPUT && open_chat_.empty()) {
            break;
        }
        windows_.set_focus(m, b);
        break;
    }
    case HitKind::CHAT_ROW: open_chat_named(scenario_.chats.at(static_cast<std::size_t>(hit.index))); break;
    case HitKind::RESULT_ROW: {
        const auto found = results();
        const SearchResult r = found.at(static_cast<std::size_t>(hit.index));
        if (r.section == "收藏") {
            break;
        }
        search_ = {};
        windows_.set_focus(m, BoxId::NONE);
        if (!r.web) {
            open_chat_named(r.name);
        }
        break;
    }
    case HitKind::SEND: send_chat(); break;
    case HitKind::MINIMIZE: desktop_.minimize(m); break;
    case HitKind::CLOSE: desktop_.show(m, false); break;
    default: break;
    }
}

void MainWindow::open_chat_named(const std::string& name)
{
    page_ = Page::CHAT;
    open_chat_ = name;
    search_ = {};
    if (!contains(scenario_.chats, name)) {
        scenario_.chats.insert(scenario_.chats.begin(), name);
    }
    if (const WindowId m = windows_.main()) {
        windows_.set_focus(m, BoxId::CHAT_INPUT);
    }
}

void MainWindow::enter_search()
{
    if (page_ != Page::CHAT) {
        return;
    }
    const auto found = results();
    if (!found.empty() && !found.front().web) {
        open_chat_named(found.front().name);
    }
}

void MainWindow::send_chat()
{
    TextBox* t = chat_input();
    if (t == nullptr || utils::trim(t->text).empty()) {
        return;
    }
    messages_.push_back({open_chat_, t->text, utils::format_datetime(desktop_.clock().now())});
    t->text.clear();
}

}  // namespace nivora::sim::wechat
