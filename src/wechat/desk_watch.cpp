#include "wechat/desk_watch.h"

#include <algorithm>
#include <cstdlib>

namespace nivora::wechat {

namespace {

// Enough samples to see a taskbar, a window edge or one line of text.
constexpr int SAMPLE_STEP = 7;

constexpr int MODIFIERS[] = {platform::VK_SHIFT_CODE, platform::VK_CONTROL_CODE, platform::VK_MENU_CODE,
                             platform::VK_LWIN_CODE, platform::VK_RWIN_CODE};

}  // namespace

bool looks_blank(const platform::Image& image)
{
    if (image.empty()) {
        return true;
    }
    const platform::Rgb first = image.at(0, 0);
    for (int y = 0; y < image.height; y += SAMPLE_STEP) {
        for (int x = (y / SAMPLE_STEP) % SAMPLE_STEP; x < image.width; x += SAMPLE_STEP) {
            if (!(image.at(x, y) == first)) {
                return false;
            }
        }
    }
    return image.at(image.width - 1, image.height - 1) == first;
}

DeskWatch::DeskWatch(platform::Desktop& desktop, utils::Clock& clock, double user_idle_seconds)
    : desktop_(desktop), clock_(clock), idle_seconds_(std::max(1.0, user_idle_seconds))
{
    arm();
}

void DeskWatch::arm()
{
    refresh();
    armed_at_ = clock_.monotonic();
    cursor_ = desktop_.cursor_pos();
}

void DeskWatch::forgive()
{
    arm();
    last_user_input_.reset();
}

void DeskWatch::note_cursor(Point p) { cursor_ = p; }

void DeskWatch::refresh()
{
    const double now = clock_.monotonic();
    const auto seen = [&](double at) { last_user_input_ = std::max(last_user_input_.value_or(at), at); };
    if (const auto age = desktop_.seconds_since_user_input()) {
        seen(now - std::max(0.0, *age));
    }
    const auto at = desktop_.cursor_pos();
    if (at && cursor_ && (std::abs(at->x - cursor_->x) > CURSOR_SLACK || std::abs(at->y - cursor_->y) > CURSOR_SLACK)) {
        seen(now);
    }
    if (at) {
        cursor_ = at;
    }
}

std::optional<DeskHold> DeskWatch::hold()
{
    if (desktop_.screen_state() == platform::ScreenState::LOCKED) {
        return DeskHold::SCREEN_OFF;
    }
    refresh();
    // Input since the work began, or so recent that the person is still there.
    const double since = std::min(armed_at_, clock_.monotonic() - idle_seconds_);
    if (last_user_input_ && *last_user_input_ > since) {
        return DeskHold::USER_ACTIVE;
    }
    return std::nullopt;
}

bool DeskWatch::modifier_down()
{
    for (int vk : MODIFIERS) {
        if (desktop_.key_down(vk).value_or(false)) {
            last_user_input_ = clock_.monotonic();
            return true;
        }
    }
    return false;
}

bool DeskWatch::screen_gone()
{
    if (desktop_.screen_state() == platform::ScreenState::LOCKED) {
        return true;
    }
    const auto size = desktop_.screen_size();
    if (!size) {
        return false;
    }
    try {
        return looks_blank(desktop_.capture({0, 0, size->width, size->height}));
    } catch (const platform::DesktopError&) {
        // No screen DC at all: a secure desktop has the input.
        return true;
    }
}

std::optional<double> DeskWatch::user_idle_for()
{
    refresh();
    if (!last_user_input_) {
        return std::nullopt;
    }
    return clock_.monotonic() - *last_user_input_;
}

}  // namespace nivora::wechat
