#pragma once

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace nivora::core {
class EventQueue;
}
namespace nivora::platform {
class Desktop;
}

// F9 as Pause and Continue: a thread reads the key every 0.12 s and puts one
// event on the queue per press, which the window handles like its buttons.
// Where the key cannot be read from outside the program (the Linux desktop),
// the window takes it as a shortcut instead.
namespace nivora::ui {

class RunControl;

inline constexpr double HOTKEY_POLL_SECONDS = 0.12;

class HotkeyWatch {
public:
    HotkeyWatch(platform::Desktop& system, core::EventQueue& events, const RunControl& run);
    // Ends the key thread.
    ~HotkeyWatch();
    HotkeyWatch(const HotkeyWatch&) = delete;
    HotkeyWatch& operator=(const HotkeyWatch&) = delete;

    void start();
    // One reading of F9; false when the key state could not be read.
    bool step(std::optional<bool> down);
    // One press: Pause while running, Continue while paused.
    void press();
    // Whether the desktop tells the key's state whatever window has the focus.
    bool reads_key_anywhere();

private:
    void loop();

    platform::Desktop& system_;
    core::EventQueue& events_;
    const RunControl& run_;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool quit_ = false;
    bool down_ = false;
};

}  // namespace nivora::ui
