#pragma once

#include "demo/options.h"

// The demo without a window: one batch against the simulated client, every
// engine event printed as a line, for machines without a display, scripts
// and the tests that drive the program from outside.
namespace nivora::demo {

// One batch, on waits that take no time unless the options ask for the
// system clock; returns EXIT_FINISHED, EXIT_PAUSED or EXIT_ERROR.
int run_headless_demo(const DemoOptions& options);

// The environment self-check against the simulated client over the demo root.
int run_demo_selfcheck();

}  // namespace nivora::demo
