#pragma once

#include "sim/sim_desktop.h"
#include "sim/wechat/add_friend.h"
#include "sim/wechat/application_form.h"
#include "sim/wechat/elements.h"
#include "sim/wechat/faults.h"
#include "sim/wechat/journal.h"
#include "sim/wechat/main_window.h"
#include "sim/wechat/paint.h"
#include "sim/wechat/prompt.h"
#include "sim/wechat/scenario.h"
#include "sim/wechat/windows.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// The simulated WeChat desktop client: a program on the simulated desktop
// with the windows a person meets when adding friends by phone number, drawn
// in real pixels, reacting to clicks, keys, the wheel and the clipboard as
// the client does, quirks and faults included. It knows nothing of who drives
// it. This class routes the desktop's input to the window it reached and
// answers what the client shows; each window's behaviour is its own class.
namespace nivora::sim::wechat {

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
    std::optional<WinKind> kind_of(WindowId w) const { return windows_.kind_of(w); }
    WindowId window_of(WinKind k) const { return windows_.find(k); }
    double scale() const { return scenario_.scale; }
    bool dark() const { return scenario_.theme == "dark"; }

    // ---- state, for tests and the demo
    WindowId main_window() const { return window_of(WinKind::MAIN); }
    Page page() const { return main_.page(); }
    const std::string& open_chat() const { return main_.open_chat(); }
    std::string box_text(BoxId b) const;
    BoxId focus(WindowId w) const { return windows_.focus(w); }
    // The tags the application window's tag box holds.
    std::vector<std::string> chips() const { return form_.chips(); }
    std::vector<std::string> existing_tags() const { return form_.dropdown().existing_tags(); }
    bool dropdown_open() const { return window_of(WinKind::DROPDOWN) != 0; }
    // Reads of the state below belong to the thread that drives the desktop,
    // or hold desktop.mutex(); the sent applications can be read from anywhere.
    const Journal& journal() const { return journal_; }
    std::vector<Application> applications() const
    {
        std::lock_guard lock(desktop_.mutex());
        return journal_.applications();
    }
    const std::vector<ChatMessage>& messages() const { return main_.messages(); }
    const std::vector<ClientEvent>& events() const { return events_; }
    int searches() const { return faults_.searches(); }
    const Scenario& scenario() const { return scenario_; }

private:
    void schedule_desk_events();
    void open_other_programs();
    // Where the main window opens when the scenario does not place it.
    Rect default_main_rect() const;
    std::optional<Hit> hit_test(WindowId w, Point local);
    // A popup closes on any click elsewhere; says whether that click is used up.
    bool close_popups(WindowId w, WinKind kind, Hit hit);
    void click_in(WindowId w, WinKind kind, Hit hit);
    TextBox* box(BoxId b);
    void paste_into(BoxId b);
    void edited(BoxId b);
    void enter_in(BoxId b);
    void log_event(WindowId w, const std::string& kind, Point at, const std::string& detail);

    SimDesktop& desktop_;
    Scenario scenario_;
    Journal journal_;
    ClientWindows windows_;
    Timers timers_;
    FaultPlan faults_;
    RiskPrompt prompt_;
    MainWindow main_;
    ApplicationForm form_;
    AddFriendWindow add_;
    PlusMenu menu_;
    std::vector<ClientEvent> events_;
};

// The desktop a scenario asks for: its monitors, taskbar and scale.
SimConfig desktop_config(const Scenario& s);

}  // namespace nivora::sim::wechat
