#pragma once

#include "platform/desktop.h"
#include "wechat/actions_frame.h"
#include "wechat/ocr.h"
#include "wechat/window.h"

#include <optional>
#include <string>

// Posting a progress line to the user's own File Transfer assistant chat.
// Best effort: every recognised problem ends with a false result, and
// nothing is sent unless the chat title and the pasted text were read back.
namespace nivora::wechat {

inline constexpr double FEEDBACK_TIMEOUT = 25.0;

class FeedbackActions {
public:
    explicit FeedbackActions(ActionFrame& frame) : frame_(frame) {}

    Outcome notify_file_helper(const std::string& text, double timeout = FEEDBACK_TIMEOUT);

private:
    struct HelperSearch {
        std::optional<OcrItem> entry;
        std::optional<OcrItem> row;
    };
    HelperSearch search_for_file_helper(const Window& main);
    void go_chat_page(const Window& main);

    ActionFrame& frame_;
};

namespace detail {
// The title zone of the window shows the chat's name within `seconds`.
bool chat_title_is(ActionFrame& frame, const platform::Rect& rect, const std::string& name, double seconds = 2.5);
}  // namespace detail

}  // namespace nivora::wechat
