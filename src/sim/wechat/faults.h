#pragma once

#include "sim/sim_desktop.h"
#include "sim/wechat/scenario.h"

#include <map>
#include <string>
#include <vector>

// The scenario's faults: counts the occurrences of their triggers and says
// which fault strikes at one.
namespace nivora::sim::wechat {

class FaultPlan {
public:
    explicit FaultPlan(std::vector<Fault> faults) : faults_(std::move(faults)) {}

    bool strikes(FaultKind k, int occurrence, const std::string& field = {}) const;
    // The fault that strikes, or null.
    const Fault* find(FaultKind k, int occurrence, const std::string& field = {}) const;

    // Each trigger's count, raised by one; the occurrence it makes.
    int count_search() { return ++searches_; }
    int count_apply_open() { return ++apply_opens_; }
    int count_confirm() { return ++confirms_; }
    int count_tag_commit() { return ++tag_commits_; }
    int searches() const { return searches_; }

    struct PasteFaults {
        bool lost = false;       // the Ctrl+V does nothing
        bool shortened = false;  // the text lands without its last character
    };
    // Counts a Ctrl+V into the field and says what goes wrong with it.
    PasteFaults count_paste(const std::string& field);

    // The other programs' windows that take the foreground when a focus thief strikes.
    void add_focus_thief(WindowId w) { thieves_.push_back(w); }
    void steal_focus(SimDesktop& desktop) const;

private:
    std::vector<Fault> faults_;
    int pastes_ = 0;
    std::map<std::string, int> field_pastes_;
    int searches_ = 0;
    int apply_opens_ = 0;
    int confirms_ = 0;
    int tag_commits_ = 0;
    std::vector<WindowId> thieves_;
};

}  // namespace nivora::sim::wechat
