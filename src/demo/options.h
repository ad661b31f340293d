#pragma once

#include "data/config.h"
#include "sim/wechat/scenario.h"
#include "wechat/ocr.h"

#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

// What nivora-demo is asked to do, and the steps its window and its headless
// run share.
namespace nivora::demo {

// Exit codes of a demo batch.
inline constexpr int EXIT_FINISHED = 0;
inline constexpr int EXIT_ERROR = 1;
inline constexpr int EXIT_PAUSED = 3;

struct DemoOptions {
    // No window: one batch with every engine event printed as a line.
    bool headless = false;
    // A scenario file; without one the demo scenario and its sample contacts.
    std::optional<std::string> scenario_file;
    // Headless: the system clock paces the batch instead of waits that take
    // no time. The window always runs on the system clock.
    bool real_clock = false;
    // The product's OCR engine reads the client's drawn pixels instead of the
    // simulator handing back its own text boxes.
    bool real_ocr = false;
    // The window: starts the batch at once and ends the program when the
    // batch ends (EXIT_FINISHED) or pauses (EXIT_PAUSED).
    bool autostart = false;
    // The environment self-check against the simulated client.
    bool selfcheck = false;
    // Says first that the window could not be shown.
    bool no_display_notice = false;
};

DemoOptions parse_options(const std::vector<std::string>& args);

// A scenario file that cannot be used, with the message to print.
class DemoError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The product's OCR engine when the options ask for it, its models loaded now
// so that a set-up without them stops before anything is written; none
// otherwise. Throws DemoError with the engine's message.
std::unique_ptr<wechat::OcrEngine> product_engine_if_asked(const DemoOptions& options);

// The scenario the options name, or the demo's own. Its contacts (the sample
// contacts with the demo's own) go into an empty input table; a line on
// `notes` says so when a scenario file brought them. Throws DemoError.
sim::wechat::Scenario stage_scenario(const DemoOptions& options, const data::Settings& cfg, std::ostream& notes);

}  // namespace nivora::demo
