#pragma once

#include "sim/wechat/windows.h"

#include <string>
#include <vector>

// The risk prompt: a caption-less window with a message and "确定"; or, as
// an overlay, a caption-less window that covers the whole monitor, dimmed,
// with the same message box in its middle.
namespace nivora::sim::wechat {

class RiskPrompt {
public:
    // monitors: the desktop's, for the overlay; empty: a plain prompt window.
    RiskPrompt(ClientWindows& windows, std::vector<Rect> monitors = {})
        : windows_(windows), monitors_(std::move(monitors))
    {
    }

    // Shows the message centred over the window, in place of an open prompt.
    void show(WindowId over, const std::string& message);
    std::vector<Item> layout(int width, int height) const;

private:
    // The monitor that holds the middle of the window (the primary when none does).
    Rect monitor_of(WindowId over) const;

    ClientWindows& windows_;
    std::vector<Rect> monitors_;
    std::string text_;
};

}  // namespace nivora::sim::wechat
