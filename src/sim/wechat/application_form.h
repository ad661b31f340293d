#pragma once

#include "sim/wechat/faults.h"
#include "sim/wechat/journal.h"
#include "sim/wechat/prompt.h"
#include "sim/wechat/scenario.h"
#include "sim/wechat/tag_dropdown.h"
#include "sim/wechat/windows.h"

#include <string>
#include <vector>

// The "申请添加朋友" window: the greeting, remark and tag boxes, the friend
// permission, and "确定", which sends the application into the journal.
namespace nivora::sim::wechat {

class ApplicationForm {
public:
    ApplicationForm(SimDesktop& desktop, const Scenario& scenario, ClientWindows& windows, Timers& timers,
                    FaultPlan& faults, RiskPrompt& prompt, Journal& journal);

    // Opens the form for the person, centred over the window; brings an open one to the front.
    void open(const Person& person, WindowId over);
    void click(Hit hit);
    std::vector<Item> layout(int width, int height) const;

    // The box, or none while the window is closed.
    TextBox* box(BoxId b);
    const std::vector<std::string>& chips() const { return chips_; }
    TagDropdown& dropdown() { return dropdown_; }
    const TagDropdown& dropdown() const { return dropdown_; }

private:
    void confirm();

    SimDesktop& desktop_;
    const Scenario& scenario_;
    ClientWindows& windows_;
    Timers& timers_;
    FaultPlan& faults_;
    RiskPrompt& prompt_;
    Journal& journal_;

    std::string phone_;
    TextBox verify_;
    TextBox remark_;
    TextBox tag_;
    std::vector<std::string> chips_;
    int permission_ = 0;
    TagDropdown dropdown_;
};

}  // namespace nivora::sim::wechat
