#include "ui/hotkey.h"

#include "core/events.h"
#include "platform/desktop.h"
#include "ui/run_control.h"

#include <chrono>

namespace nivora::ui {

HotkeyWatch::HotkeyWatch(platform::Desktop& system, core::EventQueue& events, const RunControl& run)
    : system_(system), events_(events), run_(run)
{
}

HotkeyWatch::~HotkeyWatch()
{
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) {
        thread_.join();
    }
}

void HotkeyWatch::start()
{
    thread_ = std::thread([this] { loop(); });
}

bool HotkeyWatch::step(std::optional<bool> down)
{
    if (!down) {
        return false;
    }
    if (*down && !down_) {
        press();
    }
    down_ = *down;
    return true;
}

void HotkeyWatch::press()
{
    const UiState s = run_.state();
    if (s == UiState::RUNNING) {
        events_.put(core::HotkeyPause{});
    } else if (s == UiState::PAUSED) {
        events_.put(core::HotkeyResume{});
    }
}

bool HotkeyWatch::reads_key_anywhere() { return system_.key_down(platform::VK_F9_CODE).has_value(); }

void HotkeyWatch::loop()
{
    std::unique_lock lock(mutex_);
    while (!quit_) {
        lock.unlock();
        const bool ok = step(system_.key_down(platform::VK_F9_CODE));
        lock.lock();
        if (!ok) {
            return;  // F9 stays without effect until the program restarts
        }
        wake_.wait_for(lock, std::chrono::duration<double>(HOTKEY_POLL_SECONDS), [this] { return quit_; });
    }
}

}  // namespace nivora::ui
