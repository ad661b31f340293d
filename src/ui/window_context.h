#pragma once

#include "core/wechat_port.h"
#include "data/config.h"
#include "platform/desktop.h"
#include "ui/prompter.h"
#include "utils/clock.h"
#include "utils/random.h"

#include <QString>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

class QWidget;

namespace nivora::ui {

class BatchProgressView;
class StatusPanel;

inline constexpr int PLUS_POLL_MS = 150;

enum class UiState { IDLE, RUNNING, PAUSED };

// What the window needs from outside.
struct AppDeps {
    platform::Desktop* desktop = nullptr;
    // The machine's own desktop for opening files, the busy-table probe, F9
    // and the screen's size, when `desktop` is a simulated one (the demo);
    // `desktop` when none.
    platform::Desktop* system = nullptr;
    core::PortFactory make_port;
    utils::Clock* clock = &utils::system_clock();
    std::shared_ptr<utils::Random> random = std::make_shared<utils::Random>();
    Prompter* prompter = nullptr;     // message boxes when none
    bool timers = true;               // event pump, archive check, drop check
    bool hotkey = true;               // the F9 key thread
    bool show = true;                 // fit to the screen and show at construction
    int plus_poll_ms = PLUS_POLL_MS;  // how often the UI looks at the click watch
    // The environment self-check for the help dialog: its report text; none
    // when the self-check is not available in this build.
    std::function<std::string()> self_check;
};

// What the main window shares with its dialog flows: the window they open
// over, what came from outside, the settings, the message boxes and the
// status panel's action line.
class WindowContext {
public:
    WindowContext(QWidget& window, const AppDeps& deps) : window_(window), deps_(deps) {}

    QWidget& window() const { return window_; }
    const AppDeps& deps() const { return deps_; }
    utils::Clock& clock() const { return *deps_.clock; }
    // The machine's own desktop (see AppDeps::system).
    platform::Desktop& system() const { return deps_.system != nullptr ? *deps_.system : *deps_.desktop; }
    data::Settings& settings() { return settings_; }
    Prompter& prompter() { return deps_.prompter != nullptr ? *deps_.prompter : default_prompter_; }

    void show_actions_on(StatusPanel* status, BatchProgressView* progress)
    {
        status_ = status;
        progress_ = progress;
    }
    // The status panel's "action" row.
    void set_action(const QString& text) const;
    // The lines and bars about the last batch's rows, once they describe the
    // input table no more (a new run, an import).
    void clear_last_batch() const;
    // The same, painted at once: for work that holds the UI thread next.
    void set_action_now(const QString& text) const;
    // Writes config.json; a failure is only logged.
    void save_settings_quietly();
    // Opens a file or folder with its default program; says so when it cannot.
    void open_file(const std::filesystem::path& path) const;
    // The input table the settings name (the default one when they name none).
    std::filesystem::path input_table_path() const;

private:
    QWidget& window_;
    const AppDeps& deps_;
    data::Settings settings_;
    Prompter default_prompter_;
    StatusPanel* status_ = nullptr;
    BatchProgressView* progress_ = nullptr;
};

}  // namespace nivora::ui
