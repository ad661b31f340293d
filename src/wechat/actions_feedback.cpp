#include "wechat/actions_feedback.h"

#include "wechat/locator.h"

namespace nivora::wechat {

namespace {

constexpr double INPUT_X = 0.62;
constexpr double INPUT_Y = 0.86;
constexpr double TITLE_ZONE_BOTTOM = 0.12;
constexpr double TITLE_ZONE_LEFT = 0.28;
constexpr double KEY_AFTER_SELECT = 0.15;
constexpr double KEY_SHORT = 0.1;
constexpr double AFTER_INPUT_CLICK = 0.2;
constexpr double AFTER_ENTER = 0.3;
constexpr double AFTER_PAGE_SWITCH = 0.5;
constexpr double ENTRY_RETRY = 0.5;
constexpr double ROW_RETRY = 0.6;
constexpr double TITLE_POLL = 0.4;

const Outcome NO_SEARCH_BOX{false, "没找到微信搜索框"};
const Outcome NO_ROW{false, "搜索结果里没有「文件传输助手」"};

}  // namespace

Outcome FeedbackActions::notify_file_helper(const std::string& text, double timeout)
{
    frame_.begin_step("文件传输助手反馈", timeout);
    const Window main = frame_.ensure_main();
    HelperSearch found = search_for_file_helper(main);
    if (!found.entry) {
        return NO_SEARCH_BOX;
    }
    if (!found.row) {
        // The favourites page (and others) search only their own content.
        frame_.log("这个页面的搜索框不是全局搜索，切回聊天页再试");
        go_chat_page(main);
        frame_.wait(AFTER_PAGE_SWITCH);
        found = search_for_file_helper(main);
        if (!found.entry) {
            return NO_SEARCH_BOX;
        }
        if (!found.row) {
            return NO_ROW;
        }
    }
    const auto& names = frame_.locator().keywords(anchor::FILE_HELPER_ROW);
    const std::string name = names.empty() ? std::string() : names.front();
    frame_.click_item(main, *found.row);
    // A click on the wrong result would send the message into whatever chat was open.
    if (!detail::chat_title_is(frame_, main.rect, name)) {
        frame_.log("点了文件传输助手但聊天窗口没切过去，放弃这次发送");
        return {false, "没有进入「文件传输助手」会话，已放弃发送"};
    }
    frame_.click(main.rect, static_cast<int>(main.width() * INPUT_X), static_cast<int>(main.height() * INPUT_Y));
    frame_.wait(AFTER_INPUT_CLICK);
    bool pasted = false;
    for (int attempt = 1; attempt <= 2 && !pasted; ++attempt) {
        frame_.paste(text);
        if (frame_.input_shows(main, text)) {
            pasted = true;
            break;
        }
        frame_.log("聊天输入框没粘进去（第 " + std::to_string(attempt) + " 次），重粘");
        frame_.keep_shot(main, {"文件传输助手没粘上"});
        frame_.send_keys(platform::Key::SELECT_ALL, KEY_SHORT);
        frame_.send_keys(platform::Key::BACKSPACE, KEY_SHORT);
    }
    if (!pasted) {
        return {false, "消息没粘进聊天输入框，已放弃发送"};
    }
    frame_.send_keys(platform::Key::ENTER, AFTER_ENTER);
    return {true, "已发送"};
}

FeedbackActions::HelperSearch FeedbackActions::search_for_file_helper(const Window& main)
{
    HelperSearch out;
    for (int i = 0; i < 3; ++i) {
        const Shot shot = frame_.shot(main);
        out.entry = frame_.locator().find(shot.items, anchor::MAIN_SEARCH_ENTRY);
        if (out.entry) {
            break;
        }
        frame_.wait(ENTRY_RETRY);
    }
    if (!out.entry) {
        return out;
    }
    const auto& names = frame_.locator().keywords(anchor::FILE_HELPER_ROW);
    if (names.empty()) {
        return out;
    }
    const std::string& name = names.front();
    bool typed = false;
    for (int attempt = 1; attempt <= 2; ++attempt) {
        frame_.click_item(main, *out.entry);
        frame_.send_keys(platform::Key::SELECT_ALL, KEY_AFTER_SELECT);
        frame_.type_text(name);
        frame_.wait(frame_.waits().search_wait);
        // The paste can land after the clipboard was restored and put the user's own text there.
        if (frame_.entry_shows(main, *out.entry, name)) {
            typed = true;
            break;
        }
        frame_.log("搜索框没粘进去（第 " + std::to_string(attempt) + " 次），清空重来");
        frame_.click_item(main, *out.entry);
        frame_.send_keys(platform::Key::SELECT_ALL, KEY_SHORT);
        frame_.send_keys(platform::Key::BACKSPACE, KEY_SHORT);
    }
    if (!typed) {
        return out;
    }
    for (int i = 0; i < 3; ++i) {
        const Shot shot = frame_.shot(main);
        out.row = frame_.locator().file_helper_row(shot.items, main.rect, out.entry->cy);
        if (out.row) {
            break;
        }
        frame_.wait(ROW_RETRY);
    }
    return out;
}

void FeedbackActions::go_chat_page(const Window& main)
{
    const platform::Point p = frame_.locator().rail_chat_point(frame_.windows().ui_scale());
    frame_.click(main.rect, p.x, p.y);
}

namespace detail {

bool chat_title_is(ActionFrame& frame, const platform::Rect& rect, const std::string& name, double seconds)
{
    const double until = frame.clock().monotonic() + seconds;
    while (true) {
        frame.check_step();
        const auto items = frame.ocr().read(capture(frame.desktop(), rect));
        std::vector<OcrItem> title;
        for (const OcrItem& it : items) {
            if (it.cy < rect.height() * TITLE_ZONE_BOTTOM && it.cx >= rect.width() * TITLE_ZONE_LEFT) {
                title.push_back(it);
            }
        }
        if (match_item(title, name, true)) {
            return true;
        }
        if (frame.clock().monotonic() >= until) {
            return false;
        }
        frame.wait(TITLE_POLL);
    }
}

}  // namespace detail

}  // namespace nivora::wechat
