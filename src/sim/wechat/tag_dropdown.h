#pragma once

#include "sim/wechat/faults.h"
#include "sim/wechat/windows.h"

#include <string>
#include <vector>

// The application window's tag drop-down, a caption-less window of its own.
// A click on a tag row toggles it in the drop-down's own selection, the
// create row adds a new tag to it, and only a click on the application
// window's blank strip takes the selection into the tag box's chips.
namespace nivora::sim::wechat {

class TagDropdown {
public:
    // Edits the tag box's text and chips, which belong to the application form.
    TagDropdown(ClientWindows& windows, SimDesktop& desktop, FaultPlan& faults, TextBox& tag_box,
                std::vector<std::string>& chips, std::vector<std::string> existing_tags);

    bool is_open() const { return windows_.find(WinKind::DROPDOWN) != 0; }
    void open();
    // Takes the selection into the chips when `commit` (unless a fault says no), then closes.
    void close(bool commit);
    void click(Hit hit);
    void scroll(int notches);
    // The tag box's text changed: the drop-down opens and shows its matches from the top.
    void typed();
    // Forgets a selection left by a closed application window.
    void reset();
    std::vector<Item> layout(int width, int height) const;

    // The tags the client has, the created ones included once they were taken.
    const std::vector<std::string>& existing_tags() const { return tags_; }

private:
    struct Row {
        std::string text;
        std::string tag;
        bool create = false;
        bool selected = false;
    };
    std::vector<Row> rows() const;
    // Fits the window to its rows, under the tag box.
    void refresh();

    ClientWindows& windows_;
    SimDesktop& desktop_;
    FaultPlan& faults_;
    TextBox& tag_box_;
    std::vector<std::string>& chips_;
    std::vector<std::string> tags_;
    std::vector<std::string> pending_;
    std::vector<std::string> created_;
    int scroll_ = 0;
};

}  // namespace nivora::sim::wechat
