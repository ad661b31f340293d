#pragma once

#include "sim/sim_desktop.h"
#include "sim/wechat/journal.h"
#include "sim/wechat/paint.h"
#include "sim/wechat/scenario.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The simulated WeChat desktop client: a program on the simulated desktop
// with the windows a person meets when adding friends by phone number, drawn
// in real pixels, reacting to clicks, keys, the wheel and the clipboard as
// the client does, quirks and faults included. It knows nothing of who drives
// it.
namespace nivora::platform::sim::wechat {

inline constexpr const char* IMAGE_PATH = "C:\\Program Files\\Tencent\\Weixin\\Weixin.exe";
inline constexpr const char* MAIN_TITLE = "微信";
inline constexpr const char* ADD_TITLE = "添加朋友";
inline constexpr const char* APPLY_TITLE = "申请添加朋友";
inline constexpr const char* FILE_HELPER = "文件传输助手";
inline constexpr const char* TAG_PLACEHOLDER = "搜索或创建标签…";
inline constexpr const char* CREATE_TAG = "创建新标签";

enum class WinKind { MAIN, AUX, MENU, ADD, APPLY, DROPDOWN, PROMPT };
enum class Page { CHAT, FAVORITES };
enum class BoxId { NONE, MAIN_SEARCH, CHAT_INPUT, ADD_SEARCH, VERIFY, REMARK, TAG };

// What a click lands on.
enum class HitKind {
    NONE,
    TITLE_BAR,
    MINIMIZE,
    CLOSE,
    RAIL_CHAT,
    RAIL_FAVORITES,
    RAIL_OTHER,
    BOX,  // index: BoxId
    PLUS,
    CHAT_ROW,    // index into the chat list
    RESULT_ROW,  // index into the search results
    SEND,
    MENU_ITEM,
    SEARCH_BUTTON,
    ADD_TO_CONTACTS,
    SEND_MESSAGE,
    PERMISSION,
    CANCEL,
    CONFIRM,
    DROP_ROW,
    PROMPT_OK,
};

struct Hit {
    HitKind kind = HitKind::NONE;
    int index = 0;
};

// One drawing step of a window, in logical pixels (100 % scale).
struct Item {
    enum class Op {
        AREA,
        FILL,
        ROUND,
        BOX,
        TEXT,
        PLUS,
        FAINT_PLUS,
        ICON,
        AVATAR,
        CHECK,
        GLYPH_MIN,
        GLYPH_CLOSE,
        RADIO
    };
    Op op = Op::FILL;
    Rect r;  // logical; for TEXT only the top-left corner counts
    Rgb color{};
    Rgb color2{};
    std::string text;
    int px = 14;
    bool bold = false;
    int radius = 0;
    Hit hit;
    Rect clip;  // TEXT: drawn only inside this, when not empty
};

struct TextBox {
    std::string text;
    bool all_selected = false;
};

struct SearchResult {
    std::string section;  // "功能", "联系人", "搜一搜"
    std::string name;
    bool web = false;
};

class WeChatClient final : public Program {
public:
    // Creates the client's windows on the desktop as the scenario places them.
    WeChatClient(SimDesktop& desktop, Scenario scenario, Journal journal = {});
    static std::shared_ptr<WeChatClient> launch(SimDesktop& desktop, Scenario scenario, Journal journal = {});

    // ---- Program
    void on_click(SimDesktop& desktop, WindowId w, Point local) override;
    void on_wheel(SimDesktop& desktop, WindowId w, Point local, int notches) override;
    void on_char(SimDesktop& desktop, WindowId w, char32_t c) override;
    void on_key(SimDesktop& desktop, WindowId w, Key k) override;
    void on_close(SimDesktop& desktop, WindowId w) override;
    void render(SimDesktop& desktop, WindowId w, Image& canvas) override;
    void on_time(SimDesktop& desktop, double now) override;

    // ---- what the client shows
    // Every text drawn in the window, with its box in screen pixels.
    std::vector<DrawnText> drawn_texts(WindowId w);
    // The texts of the client's windows that are visible inside r (screen
    // pixels): a text counts when its centre is not covered by another window.
    std::vector<DrawnText> visible_texts(const Rect& r);
    std::vector<Item> layout(WindowId w);
    // The screen point at the middle of the element that a click there hits.
    std::optional<Point> point_of(WindowId w, HitKind kind, int index = 0);
    // The screen point at the middle of the first drawn text equal to s.
    std::optional<Point> text_point(WindowId w, const std::string& s);
    std::optional<WinKind> kind_of(WindowId w) const;
    WindowId window_of(WinKind k) const;
    double scale() const;

    // ---- state, for tests and the demo
    WindowId main_window() const { return window_of(WinKind::MAIN); }
    Page page() const { return page_; }
    const std::string& open_chat() const { return open_chat_; }
    std::string box_text(BoxId b) const;
    BoxId focus(WindowId w) const;
    // The tags the application window's tag box holds.
    std::vector<std::string> chips() const { return apply_.chips; }
    std::vector<std::string> existing_tags() const { return tags_; }
    bool dropdown_open() const { return window_of(WinKind::DROPDOWN) != 0; }
    // Reads of the state below belong to the thread that drives the desktop,
    // or hold desktop.mutex(); the sent applications can be read from anywhere.
    const Journal& journal() const { return journal_; }
    std::vector<Application> applications() const
    {
        std::lock_guard lock(desktop_.mutex());
        return journal_.applications();
    }
    const std::vector<ChatMessage>& messages() const { return messages_; }
    const std::vector<ClientEvent>& events() const { return events_; }
    int searches() const { return searches_; }
    const Scenario& scenario() const { return scenario_; }

private:
    struct Win {
        WinKind kind = WinKind::MAIN;
        BoxId focus = BoxId::NONE;
        WindowId owner = 0;
    };
    struct AddState {
        TextBox search;
        std::string searched;  // the number whose result shows
        bool searching = false;
        std::optional<Person> result;
    };
    struct ApplyState {
        std::string phone;
        std::string nickname;
        TextBox verify;
        TextBox remark;
        TextBox tag;
        std::vector<std::string> chips;
        int permission = 0;
        // The drop-down's own selection, taken into the chips only by a click
        // on the window's blank strip.
        std::vector<std::string> pending;
        std::vector<std::string> created;
        int scroll = 0;
    };
    struct DropRow {
        std::string text;
        std::string tag;
        bool create = false;
        bool selected = false;
    };
    struct Timer {
        double at = 0;
        std::function<void(SimDesktop&)> fn;
    };

    // windows
    WindowId open_window(WinKind kind, const std::string& title, Rect rect, bool caption, WindowId owner);
    void close_window(WindowId w);
    void later(double delay, std::function<void(SimDesktop&)> fn);
    Rect logical_rect(WindowId w);
    Rect centred_over(WindowId over, int width, int height);
    int px(double logical) const;

    // layouts
    std::vector<Item> layout_main(int width, int height);
    std::vector<Item> layout_menu(int width, int height);
    std::vector<Item> layout_add(int width, int height);
    std::vector<Item> layout_apply(int width, int height);
    std::vector<Item> layout_dropdown(int width, int height);
    std::vector<Item> layout_prompt(int width, int height);
    std::optional<Hit> hit_test(WindowId w, Point local);

    // behaviour
    void click_main(Hit hit);
    void click_add(Hit hit);
    void click_apply(Hit hit, Point logical);
    void click_dropdown(Hit hit);
    TextBox* box(BoxId b);
    void key_into(BoxId b, Key k);
    void char_into(BoxId b, char32_t c);
    void paste_into(BoxId b);
    void edited(BoxId b);
    void enter_in(BoxId b);
    void open_add_window();
    void start_search();
    void open_apply_window();
    void confirm_application();
    void show_prompt(WindowId over, const std::string& text);
    void open_dropdown();
    void refresh_dropdown();
    void close_dropdown(bool commit);
    std::vector<DropRow> drop_rows() const;
    std::vector<SearchResult> main_results() const;
    void open_chat_named(const std::string& name);
    void vanish();
    void steal_focus();
    bool fault(FaultKind k, int occurrence, const std::string& field = {}) const;
    const Fault* fault_at(FaultKind k, int occurrence, const std::string& field = {}) const;
    void log_event(WindowId w, const std::string& kind, Point at, const std::string& detail);

    SimDesktop& desktop_;
    Scenario scenario_;
    Journal journal_;
    std::map<WindowId, Win> windows_;
    std::vector<Timer> timers_;

    Page page_ = Page::CHAT;
    std::string open_chat_;
    TextBox main_search_;
    std::map<std::string, TextBox> chat_inputs_;
    std::vector<std::string> tags_;
    AddState add_;
    ApplyState apply_;
    std::string prompt_text_;
    std::vector<ChatMessage> messages_;
    std::vector<ClientEvent> events_;

    int pastes_ = 0;
    std::map<std::string, int> field_pastes_;
    int searches_ = 0;
    int apply_opens_ = 0;
    int confirms_ = 0;
    int tag_commits_ = 0;
    std::vector<WindowId> thieves_;
};

// The desktop a scenario asks for: its monitors, taskbar and scale.
SimConfig desktop_config(const Scenario& s);

}  // namespace nivora::platform::sim::wechat
