#pragma once

#include "sim/wechat/faults.h"
#include "sim/wechat/journal.h"
#include "sim/wechat/scenario.h"
#include "sim/wechat/windows.h"

#include <map>
#include <string>
#include <vector>

// The client's main window: the icon rail, the search row with the "+"
// button, the chat list, search results and favourites, and the open chat
// (File Transfer among them) with its input box and messages.
namespace nivora::sim::wechat {

class MainWindow {
public:
    MainWindow(SimDesktop& desktop, Scenario& scenario, ClientWindows& windows, const FaultPlan& faults);

    std::vector<Item> layout(int width, int height) const;
    // A click on anything but the "+" button.
    void click(Hit hit);
    void open_chat_named(const std::string& name);
    // Enter in the search row: opens the first result when it is a chat.
    void enter_search();
    // Sends what the open chat's input box holds.
    void send_chat();

    // The search row, or the open chat's input box (none without an open chat).
    TextBox& search_box() { return search_; }
    TextBox* chat_input();

    Page page() const { return page_; }
    const std::string& open_chat() const { return open_chat_; }
    const std::vector<ChatMessage>& messages() const { return messages_; }

private:
    std::vector<SearchResult> results() const;
    void list_results(std::vector<Item>& out, int height) const;
    void list_chats(std::vector<Item>& out, int height) const;
    void list_favorite_groups(std::vector<Item>& out) const;
    void show_favorites(std::vector<Item>& out, int width, int height) const;
    void show_chat(std::vector<Item>& out, int width, int height) const;

    SimDesktop& desktop_;
    Scenario& scenario_;
    ClientWindows& windows_;
    const FaultPlan& faults_;
    Page page_ = Page::CHAT;
    std::string open_chat_;
    TextBox search_;
    std::map<std::string, TextBox> chat_inputs_;
    std::vector<ChatMessage> messages_;
};

}  // namespace nivora::sim::wechat
