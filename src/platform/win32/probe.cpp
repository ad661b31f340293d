// A console program over the Win32 backend: built by scripts/cross-win32 so
// that the backend keeps compiling and linking on a machine without Windows,
// and runnable on Windows (or Wine) to print what the backend sees.
#include "platform/desktop.h"

#include <cstdio>

int main()
{
    using namespace nivora::platform;
    auto desktop = make_native_desktop();
    desktop->set_dpi_awareness();
    const OsInfo os = desktop->os_info();
    std::printf("os: %s %s\n", os.name.c_str(), os.release.c_str());
    if (const auto size = desktop->screen_size()) {
        std::printf("screen: %dx%d\n", size->width, size->height);
    }
    if (const auto dpi = desktop->system_dpi()) {
        std::printf("dpi: %d\n", *dpi);
    }
    const WindowId fg = desktop->foreground();
    if (fg != 0) {
        const WindowInfo info = describe(*desktop, fg);
        std::printf("foreground: %s [%s]\n", info.title.c_str(), info.process_image.c_str());
    }
    std::printf("windows: %zu\n", desktop->top_windows().size());
    return 0;
}
