#pragma once

#include "sim/wechat/windows.h"

#include <string>
#include <vector>

// The risk prompt: a caption-less window with a message and "确定".
namespace nivora::platform::sim::wechat {

class RiskPrompt {
public:
    explicit RiskPrompt(ClientWindows& windows) : windows_(windows) {}

    // Shows the message centred over the window, in place of an open prompt.
    void show(WindowId over, const std::string& message);
    std::vector<Item> layout(int width, int height) const;

private:
    ClientWindows& windows_;
    std::string text_;
};

}  // namespace nivora::platform::sim::wechat
