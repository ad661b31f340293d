#pragma once

#include "demo/options.h"

// The demo in a window: the real main window beside "模拟微信", the simulated
// client drawn live, both on the system clock.
namespace nivora::demo {

// Runs until the main window closes; returns the program's exit code.
int run_window_demo(int argc, char** argv, const DemoOptions& options);

}  // namespace nivora::demo
