#pragma once

#include "sim/wechat/application_form.h"
#include "sim/wechat/faults.h"
#include "sim/wechat/main_window.h"
#include "sim/wechat/prompt.h"
#include "sim/wechat/scenario.h"
#include "sim/wechat/windows.h"

#include <optional>
#include <string>
#include <vector>

// The "添加朋友" window: the number box, the search against the scenario's
// directory, and the result card (a stranger with "添加到通讯录", a friend
// with "发消息", or nobody found).
namespace nivora::sim::wechat {

class AddFriendWindow {
public:
    AddFriendWindow(SimDesktop& desktop, const Scenario& scenario, ClientWindows& windows, Timers& timers,
                    FaultPlan& faults, RiskPrompt& prompt, MainWindow& main, ApplicationForm& form);

    // Opens the window, or brings an open one to the front.
    void open();
    void click(Hit hit);
    // Searches the number in the box; the result shows after the scenario's delay.
    void start_search();
    // The number changed: results belong to a confirmed search, so they go.
    void edited();
    std::vector<Item> layout(int width, int height) const;

    // The number box, or none while the window is closed.
    TextBox* search_box();

private:
    void open_form();
    // The client's windows all disappear, its pending work with them.
    void vanish();
    void show_result(std::vector<Item>& out, int width, int height) const;

    SimDesktop& desktop_;
    const Scenario& scenario_;
    ClientWindows& windows_;
    Timers& timers_;
    FaultPlan& faults_;
    RiskPrompt& prompt_;
    MainWindow& main_;
    ApplicationForm& form_;

    TextBox search_;
    std::string searched_;  // the number whose result shows
    bool searching_ = false;
    std::optional<Person> result_;
};

// The menu under the "+" button.
class PlusMenu {
public:
    PlusMenu(SimDesktop& desktop, const Scenario& scenario, ClientWindows& windows, Timers& timers,
             AddFriendWindow& add);

    // Opens under the "+" button after the scenario's delay.
    void open_soon();
    void click(WindowId menu, Hit hit);
    std::vector<Item> layout(int width, int height) const;

private:
    SimDesktop& desktop_;
    const Scenario& scenario_;
    ClientWindows& windows_;
    Timers& timers_;
    AddFriendWindow& add_;
};

}  // namespace nivora::sim::wechat
