#include "sim/wechat/tag_dropdown.h"

#include "sim/wechat/items.h"
#include "sim/wechat/style.h"
#include "sim/wechat/text_box.h"
#include "utils/text.h"

#include <algorithm>

namespace nivora::sim::wechat {

using namespace items;

TagDropdown::TagDropdown(ClientWindows& windows, SimDesktop& desktop, FaultPlan& faults, TextBox& tag_box,
                         std::vector<std::string>& chips, std::vector<std::string> existing_tags)
    : windows_(windows), desktop_(desktop), faults_(faults), tag_box_(tag_box), chips_(chips),
      tags_(std::move(existing_tags))
{
}

void TagDropdown::reset()
{
    pending_.clear();
    created_.clear();
    scroll_ = 0;
}

std::vector<TagDropdown::Row> TagDropdown::rows() const
{
    const std::string typed = utils::trim(tag_box_.text);
    std::vector<std::string> all = tags_;
    for (const auto& c : created_) {
        if (!contains(all, c)) {
            all.push_back(c);
        }
    }
    std::vector<Row> out;
    if (!typed.empty() && !contains(all, typed)) {
        out.push_back({std::string(CREATE_TAG) + "“" + typed + "”", typed, true, false});
    }
    for (const auto& t : all) {
        if (typed.empty() || t.find(typed) != std::string::npos) {
            out.push_back({t, t, false, contains(pending_, t)});
        }
    }
    return out;
}

std::vector<Item> TagDropdown::layout(int W, int H) const
{
    std::vector<Item> out;
    out.push_back(bordered({0, 0, W, H}, BOX_BORDER, WHITE));
    const auto all = rows();
    if (all.empty()) {
        out.push_back(text(16, 13, "暂无标签", 14, PLACEHOLDER));
        return out;
    }
    const Rect clip{1, 1, W - 1, H - 1};
    for (std::size_t i = 0; i < all.size(); ++i) {
        const int y = 4 + (static_cast<int>(i) - scroll_) * DROP_ROW_H;
        if (y + DROP_ROW_H <= 0 || y >= H) {
            continue;
        }
        out.push_back(area({0, y, W, y + DROP_ROW_H}, {HitKind::DROP_ROW, static_cast<int>(i)}));
        out.push_back(text(16, y + 8, all[i].text, 14, all[i].create ? GREEN : TEXT_MAIN, false, clip));
        if (all[i].selected) {
            out.push_back(shape(Item::Op::CHECK, {W - 36, y + 10, W - 20, y + 26}, GREEN));
        }
    }
    return out;
}

void TagDropdown::open()
{
    const WindowId apply = windows_.find(WinKind::APPLY);
    if (apply == 0 || is_open()) {
        return;
    }
    pending_ = chips_;
    created_.clear();
    scroll_ = 0;
    windows_.open(WinKind::DROPDOWN, "", {0, 0, 1, 1}, false, apply);
    refresh();
}

void TagDropdown::refresh()
{
    const WindowId drop = windows_.find(WinKind::DROPDOWN);
    const WindowId apply = windows_.find(WinKind::APPLY);
    if (drop == 0 || apply == 0) {
        return;
    }
    const int count = static_cast<int>(rows().size());
    scroll_ = std::clamp(scroll_, 0, std::max(0, count - DROP_ROWS_SHOWN));
    const int shown = std::clamp(count, 1, DROP_ROWS_SHOWN);
    const Rect a = desktop_.restored_rect(apply).value_or(Rect{});
    const int left = a.left + windows_.px(20);
    const int top = a.top + windows_.px(TAG_BOX_BOTTOM + 4);
    desktop_.move_window(drop,
                         {left, top, left + windows_.px(APPLY_W - 40), top + windows_.px(shown * DROP_ROW_H + 8)});
}

void TagDropdown::click(Hit hit)
{
    if (hit.kind != HitKind::DROP_ROW) {
        return;
    }
    const auto all = rows();
    const Row row = all.at(static_cast<std::size_t>(hit.index));
    if (row.create) {
        created_.push_back(row.tag);
        pending_.push_back(row.tag);
        tag_box_ = {};
    } else if (contains(pending_, row.tag)) {
        pending_.erase(std::remove(pending_.begin(), pending_.end(), row.tag), pending_.end());
    } else {
        pending_.push_back(row.tag);
    }
    refresh();
}

void TagDropdown::close(bool commit)
{
    const WindowId drop = windows_.find(WinKind::DROPDOWN);
    if (drop == 0) {
        return;
    }
    if (commit && !faults_.strikes(FaultKind::TAG_NOT_SETTLE, faults_.count_tag_commit())) {
        chips_ = pending_;
        for (const auto& t : created_) {
            if (contains(chips_, t) && !contains(tags_, t)) {
                tags_.push_back(t);
            }
        }
    }
    pending_.clear();
    created_.clear();
    tag_box_ = {};
    windows_.close(drop);
}

void TagDropdown::scroll(int notches)
{
    scroll_ -= notches;
    refresh();
}

void TagDropdown::typed()
{
    if (!is_open()) {
        open();
    }
    scroll_ = 0;
    refresh();
}

}  // namespace nivora::sim::wechat
