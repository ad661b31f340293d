// nivora-demo: the program against the simulated WeChat client, for machines
// without WeChat: the main window beside "模拟微信", or one batch without a
// window, or the self-check. Never shipped.
#include "demo/headless.h"
#include "demo/options.h"
#include "platform/desktop.h"
#include "platform/os/process.h"
#include "wechat/window.h"

#include <string>
#include <vector>

#ifdef NIVORA_WITH_UI
#include "demo/window_demo.h"
#endif

int main(int argc, char** argv)
{
    nivora::platform::use_utf8_console();
    const std::vector<std::string> args = nivora::platform::program_arguments(argc, argv);
    nivora::wechat::enable_dpi_awareness(*nivora::platform::make_native_desktop());
    nivora::demo::DemoOptions options = nivora::demo::parse_options(args);
    if (options.selfcheck) {
        return nivora::demo::run_demo_selfcheck();
    }
#ifdef NIVORA_WITH_UI
    if (!options.headless && nivora::platform::display_available()) {
        return nivora::demo::run_window_demo(argc, argv, options);
    }
#endif
    options.no_display_notice = !options.headless;
    return nivora::demo::run_headless_demo(options);
}
