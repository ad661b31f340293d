#pragma once

#include "platform/desktop.h"
#include "utils/clock.h"
#include "wechat/locator.h"
#include "wechat/ocr.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Whether this machine and the running WeChat client are fit for the
// automation: one line per check and a verdict. Checks that only inform
// (system, screen, scale) never block.
namespace nivora::wechat {

inline constexpr std::string_view SELFCHECK_FILE = "自检结果.txt";
inline constexpr std::string_view SELFCHECK_ARG = "--selfcheck";

struct CheckItem {
    std::string name;
    bool ok = false;
    std::string detail;
    bool blocking = false;
};

struct SelfCheckReport {
    std::vector<CheckItem> items;

    // Every blocking item passed.
    bool ok() const;
    std::vector<CheckItem> blocking_failures() const;
    std::string summary() const;
    // One line per item, then the summary.
    std::vector<std::string> lines() const;
};

// Runs the checks in order, reading the screen with `ocr`. With no locator a
// new one over the default file is made; a sink, when given, receives every
// line unless WeChat's main window was not found. Capture and OCR failures
// are not caught; the main window never stays topmost.
SelfCheckReport run_self_check(platform::Desktop& desktop, OcrEngine& ocr, utils::Clock& clock,
                               std::shared_ptr<const Locator> locator = nullptr,
                               const std::function<void(const std::string&)>& sink = {});

// The report's lines as one text, for the window's help dialog.
std::string self_check_text(platform::Desktop& desktop, OcrEngine& ocr, utils::Clock& clock);

// WeChat's main window is there (default least size 300 x 300).
bool wechat_running(platform::Desktop& desktop, utils::Clock& clock);

// The titles of the application and add-friend windows that are open, in that order.
std::vector<std::string> stale_dialog_titles(platform::Desktop& desktop, utils::Clock& clock,
                                             std::shared_ptr<const Locator> locator = nullptr);

// True when the arguments hold exactly "--selfcheck" (any position).
bool wants_selfcheck(const std::vector<std::string>& args);

// The command-line mode: runs the check, writes its lines to
// logs/自检结果.txt, prints them and "已写入：" with the file's path.
// Returns 0 when the verdict is ok, 1 when not (or the check failed), 2 when
// the report could not be written.
int selfcheck_main(platform::Desktop& desktop, OcrEngine& ocr, utils::Clock& clock = utils::system_clock(),
                   std::shared_ptr<const Locator> locator = nullptr);

}  // namespace nivora::wechat
