#pragma once

#include "sim/desktop_types.h"
#include "utils/clock.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

// A desktop in memory for tests, the demo and benchmarks: windows with
// titles, rectangles, owners, captions, processes and Z order; a cursor, a
// left button and a keyboard; a clipboard; files that can be held open.
//
// Programs (the owners of windows) plug in by subclassing Program: they get
// the clicks, wheel turns, characters and keys aimed at their windows and
// draw their windows' pixels. One recursive mutex guards everything; a
// program's callbacks run under it, on the thread that caused the event, and
// may call the desktop back.
namespace nivora::sim {

class SimDesktop;

// A process on the simulated desktop.
class Program {
public:
    // image_path: the full path of the executable, e.g. "C:\\Program Files\\Tencent\\Weixin\\Weixin.exe".
    explicit Program(std::string image_path);
    virtual ~Program() = default;
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    const std::string& image_path() const { return image_path_; }
    // A process that cannot be opened reports no image (protected or gone).
    void set_image_readable(bool readable) { image_readable_ = readable; }
    bool image_readable() const { return image_readable_; }
    // A process started "as administrator" runs at a higher level; input from
    // a lower one is dropped without a word, as Windows does.
    void set_integrity(int level) { integrity_ = level; }
    int integrity() const { return integrity_; }
    std::uint32_t pid() const { return pid_; }

    // Points are relative to the window's top-left corner.
    virtual void on_click(SimDesktop& desktop, WindowId w, Point local);
    virtual void on_wheel(SimDesktop& desktop, WindowId w, Point local, int notches);
    virtual void on_char(SimDesktop& desktop, WindowId w, char32_t c);
    virtual void on_key(SimDesktop& desktop, WindowId w, Key k);
    // A posted close request; by default the window goes away.
    virtual void on_close(SimDesktop& desktop, WindowId w);
    // Draws the window onto a canvas of its size, already filled with its background.
    virtual void render(SimDesktop& desktop, WindowId w, Image& canvas);
    // Called with the clock's monotonic time whenever the desktop is used, so
    // that a program can let things happen late without a thread of its own.
    virtual void on_time(SimDesktop& desktop, double now);

private:
    std::string image_path_;
    bool image_readable_ = true;
    int integrity_ = platform::INTEGRITY_MEDIUM;
    std::uint32_t pid_;
};

struct WindowSpec {
    std::string title;
    Rect rect;
    bool visible = true;
    bool caption = true;
    bool topmost = false;
    WindowId owner = 0;
    Rgb background{255, 255, 255};
    bool activate = true;  // takes the foreground when created (if visible)
};

struct SimConfig {
    std::vector<Rect> monitors{{0, 0, 1920, 1080}};  // the first is the primary screen
    int taskbar_height = 40;                         // the work area is the primary screen minus this at the bottom
    double scale = 1.0;                              // 1.0, 1.25, 1.5 ...
    OsInfo os{"Windows", "10"};
    Rgb wallpaper{0x3A, 0x6E, 0xA5};
};

enum class EventKind {
    CURSOR,        // the program set the cursor
    CLICK,         // the program clicked the left button
    WHEEL,         // the program turned the wheel
    CHAR,          // the program typed a character
    KEY,           // the program sent a key combination
    USER_PRESS,    // the person at the machine pressed the left button
    USER_RELEASE,  // ... and released it
};

struct InputEvent {
    EventKind kind = EventKind::CURSOR;
    double time = 0;  // the clock's monotonic seconds
    Point at;         // cursor position
    WindowId target = 0;
    int notches = 0;
    char32_t ch = 0;
    Key key = Key::ENTER;
};

class SimDesktop final : public Desktop {
public:
    explicit SimDesktop(utils::Clock& clock, SimConfig config = {});

    // ---- Desktop
    std::vector<WindowId> top_windows() override;
    bool is_window(WindowId w) override;
    bool is_visible(WindowId w) override;
    bool is_minimized(WindowId w) override;
    std::string window_title(WindowId w) override;
    std::optional<Rect> window_rect(WindowId w) override;
    std::optional<Rect> restored_rect(WindowId w) override;
    WindowId window_owner(WindowId w) override;
    bool has_caption(WindowId w) override;
    std::string process_image(WindowId w) override;

    WindowId foreground() override;
    bool set_foreground(WindowId w) override;
    bool bring_to_top(WindowId w) override;
    bool switch_to(WindowId w) override;
    bool restore(WindowId w) override;
    bool set_topmost(WindowId w, bool on) override;
    bool post_close(WindowId w) override;

    DpiAwareness set_dpi_awareness() override;
    std::optional<int> screen_dpi() override;
    std::optional<int> system_dpi() override;
    std::optional<int> window_dpi(WindowId w) override;
    std::optional<Size> screen_size() override;
    std::optional<Rect> work_area() override;
    Rect virtual_screen() override;
    std::optional<FrameMetrics> frame_metrics(int dpi) override;
    Image capture(const Rect& r) override;

    std::optional<Point> cursor_pos() override;
    bool set_cursor_pos(Point p) override;
    void left_click(Point p) override;
    void wheel(int notches) override;
    void type_char(char32_t c) override;
    void send_key(Key k) override;
    std::optional<bool> key_down(int vk) override;
    std::optional<bool> left_pressed_since_last_call() override;
    bool mouse_buttons_swapped() override;
    std::optional<double> seconds_since_user_input() override;

    ScreenState screen_state() override;
    void keep_awake(bool on) override;
    std::optional<int> integrity_level(WindowId w) override;
    std::optional<int> own_integrity_level() override;
    std::uint32_t process_id(WindowId w) override;
    bool restores_maximized(WindowId w) override;
    std::optional<Rect> monitor_work_area(const Rect& r) override;

    std::optional<std::string> clipboard_text() override;
    bool set_clipboard_text(const std::string& text) override;
    std::optional<ClipboardContent> save_clipboard() override;
    bool restore_clipboard(const ClipboardContent& content) override;
    bool set_private_clipboard_text(const std::string& text) override;

    bool is_file_open_elsewhere(const std::string& path) override;
    bool open_with_default_program(const std::string& path) override;
    OsInfo os_info() override;

    // ---- programs and windows
    // Keeps the program alive as long as the desktop.
    template <typename P> std::shared_ptr<P> add_program(std::shared_ptr<P> program)
    {
        std::lock_guard lock(mutex_);
        programs_.push_back(program);
        return program;
    }
    // A program that only shows plain windows.
    std::shared_ptr<Program> add_program(std::string image_path);

    WindowId create_window(Program& owner, WindowSpec spec);
    void destroy_window(WindowId w);
    void minimize(WindowId w);
    void show(WindowId w, bool visible);
    void move_window(WindowId w, Rect r);
    // Fills the work area of the window's monitor; the placement keeps the
    // normal rectangle, which goes stale while the window is minimised.
    void maximize(WindowId w);
    // The program's live windows, in Z order.
    std::vector<WindowId> windows_of(const Program& p);
    // The top visible, not minimised window under the point; 0 for none.
    WindowId window_at(Point p);
    bool is_topmost(WindowId w);
    // The program's windows' pixels only, at the window's own coordinates.
    Image render_window(WindowId w);

    // Makes w the foreground whatever the refusal setting (0: no foreground),
    // as a program that steals the focus does.
    void force_foreground(WindowId w);
    // SetForegroundWindow refuses, as Windows does for a background process.
    void set_foreground_refused(bool refused);

    // ---- the person at the machine
    // Presses the left button at p; the click reaches the window under it.
    void user_press(Point p);
    void user_release();
    // Holds or lets go of a key or button; the person's input.
    void set_key_state(int vk, bool down);
    // Moves the mouse as the person does.
    void user_move(Point p);
    // Locks the workstation (or turns the display off): captures are black
    // and input goes nowhere. `told`: whether the system says so (the input
    // desktop cannot be opened) or only the capture shows it.
    void lock_screen(bool locked, bool told = true);
    // Whether the person's input can be told from ours (low-level hooks).
    void set_user_input_visible(bool visible);
    void set_buttons_swapped(bool swapped);
    void set_own_integrity(int level);
    // The person copies something: every format replaces the clipboard.
    void user_copy(ClipboardContent content);

    // ---- faults and settings
    void set_scale(double scale);
    void set_screen_dc_available(bool available);
    void set_cursor_readable(bool readable);
    void set_key_state_readable(bool readable);
    void set_clipboard_available(bool available);
    void hold_file_open(const std::string& path, bool held);
    void set_open_refused(bool refused);

    // ---- what happened
    std::vector<InputEvent> events();
    void clear_events();
    // Paths opened with the default program, in order.
    std::vector<std::string> opened_files();
    // Texts that reached the clipboard history (Win+V): every text put on the
    // clipboard without being marked private.
    std::vector<std::string> clipboard_history();
    // Whether the PC is being kept awake now.
    bool kept_awake();
    // How often a process image was asked for: the costly query on Windows.
    int process_image_calls();

    // Runs fn once the clock has reached `at` (monotonic seconds), at the next
    // use of the desktop. For scripted scenarios: the user clicks at 3 s, a
    // window steals the foreground at 5 s.
    void schedule(double at, std::function<void(SimDesktop&)> fn);

    utils::Clock& clock() { return clock_; }
    std::recursive_mutex& mutex() { return mutex_; }

private:
    struct SimWindow {
        WindowId id = 0;
        Program* program = nullptr;
        std::string title;
        Rect rect;  // the restored rectangle, also while minimised
        bool visible = true;
        bool minimized = false;
        bool caption = true;
        bool topmost = false;
        WindowId owner = 0;
        Rgb background;
        std::optional<Rect> normal_rect;  // while maximised: the placement's restored rectangle
    };
    struct Scheduled {
        double at = 0;
        std::function<void(SimDesktop&)> fn;
    };

    // Holds the lock for one public call. The outermost call on a thread
    // first lets time-based things happen (programs' timers, scheduled steps).
    class Entered {
    public:
        explicit Entered(SimDesktop& d);
        ~Entered() { --*depth_; }
        Entered(const Entered&) = delete;
        Entered& operator=(const Entered&) = delete;

    private:
        std::unique_lock<std::recursive_mutex> lock_;
        int* depth_;
    };

    Entered enter() { return Entered(*this); }
    void pump();
    SimWindow* find(WindowId w);
    int dpi() const;
    void log(EventKind kind, WindowId target, int notches = 0, char32_t ch = 0, Key key = Key::ENTER);
    void place_on_top(WindowId w);
    void activate(WindowId w);
    // After the foreground window went away: its owner, else the top window.
    void pass_foreground_from(WindowId gone);
    bool shown(const SimWindow& w) const { return w.visible && !w.minimized; }
    // Whether our injected input reaches the window: not while the screen is
    // locked, nor into a process of a higher integrity level.
    bool input_reaches(WindowId w);
    void note_user_input();

    utils::Clock& clock_;
    SimConfig config_;
    std::recursive_mutex mutex_;
    int depth_ = 0;  // nesting of public calls under the lock

    std::vector<std::shared_ptr<Program>> programs_;
    std::map<WindowId, SimWindow> windows_;
    std::vector<WindowId> z_;  // topmost first
    WindowId next_id_ = 0x10010;
    WindowId foreground_ = 0;
    bool foreground_refused_ = false;

    Point cursor_{};
    bool button_down_ = false;
    bool pressed_since_query_ = false;
    std::set<int> keys_down_;
    ClipboardContent clipboard_;
    std::vector<std::string> clipboard_history_;
    bool screen_locked_ = false;
    bool lock_told_ = true;
    bool user_input_visible_ = true;
    std::optional<double> last_user_input_;
    bool buttons_swapped_ = false;
    int own_integrity_ = platform::INTEGRITY_MEDIUM;
    bool awake_ = false;
    std::set<std::string> held_files_;
    std::vector<std::string> opened_;
    std::vector<InputEvent> events_;
    std::vector<Scheduled> scheduled_;

    int dpi_calls_ = 0;
    int process_calls_ = 0;
    bool dc_available_ = true;
    bool cursor_readable_ = true;
    bool key_state_readable_ = true;
    bool clipboard_available_ = true;
    bool open_refused_ = false;
};

}  // namespace nivora::sim
