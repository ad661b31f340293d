// The native desktop off Windows: there is no WeChat to drive, so windows,
// screen and input are absent, while files and system facts are real.
#include "platform/desktop.h"

#include <spawn.h>
#include <sys/utsname.h>
#include <sys/wait.h>

#include <thread>

extern char** environ;

namespace nivora::platform {
namespace {

const char* const NO_SCREEN = "这台电脑上没有可以截取的屏幕";
const char* const NO_INPUT = "这台电脑上不能模拟鼠标和键盘";

class HeadlessDesktop final : public Desktop {
public:
    std::vector<WindowId> top_windows() override { return {}; }
    bool is_window(WindowId) override { return false; }
    bool is_visible(WindowId) override { return false; }
    bool is_minimized(WindowId) override { return false; }
    std::string window_title(WindowId) override { return {}; }
    std::optional<Rect> window_rect(WindowId) override { return std::nullopt; }
    std::optional<Rect> restored_rect(WindowId) override { return std::nullopt; }
    WindowId window_owner(WindowId) override { return 0; }
    bool has_caption(WindowId) override { return false; }
    std::string process_image(WindowId) override { return {}; }

    WindowId foreground() override { return 0; }
    bool set_foreground(WindowId) override { return false; }
    bool bring_to_top(WindowId) override { return false; }
    bool switch_to(WindowId) override { return false; }
    bool restore(WindowId) override { return false; }
    bool set_topmost(WindowId, bool) override { return false; }
    bool post_close(WindowId) override { return false; }

    DpiAwareness set_dpi_awareness() override { return DpiAwareness::REFUSED; }
    std::optional<int> screen_dpi() override { return std::nullopt; }
    std::optional<int> system_dpi() override { return std::nullopt; }
    std::optional<int> window_dpi(WindowId) override { return std::nullopt; }
    std::optional<Size> screen_size() override { return std::nullopt; }
    std::optional<Rect> work_area() override { return std::nullopt; }
    Rect virtual_screen() override { return {}; }
    std::optional<FrameMetrics> frame_metrics(int) override { return std::nullopt; }
    Image capture(const Rect&) override { throw DesktopError(NO_SCREEN); }

    std::optional<Point> cursor_pos() override { return std::nullopt; }
    bool set_cursor_pos(Point) override { return false; }
    void left_click(Point) override { throw DesktopError(NO_INPUT); }
    void wheel(int) override { throw DesktopError(NO_INPUT); }
    void type_char(char32_t) override { throw DesktopError(NO_INPUT); }
    void send_key(Key) override { throw DesktopError(NO_INPUT); }
    std::optional<bool> key_down(int) override { return std::nullopt; }

    std::optional<std::string> clipboard_text() override { return std::nullopt; }
    bool set_clipboard_text(const std::string&) override { return false; }

    bool is_file_open_elsewhere(const std::string&) override { return false; }

    bool open_with_default_program(const std::string& path) override
    {
        // Run the desktop's opener directly, never through a shell, so that no
        // character of the path is interpreted.
        std::string program = "xdg-open";
        std::string arg = path;
        char* argv[] = {program.data(), arg.data(), nullptr};
        pid_t pid = 0;
        if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) {
            return false;
        }
        // Reap it without making the caller (the UI thread) wait.
        std::thread([pid] {
            int status = 0;
            waitpid(pid, &status, 0);
        }).detach();
        return true;
    }

    OsInfo os_info() override
    {
        utsname u{};
        if (uname(&u) != 0) {
            return {"Unknown", ""};
        }
        return {u.sysname, u.release};
    }
};

}  // namespace

std::unique_ptr<Desktop> make_native_desktop() { return std::make_unique<HeadlessDesktop>(); }

}  // namespace nivora::platform
