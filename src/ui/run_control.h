#pragma once

#include "core/events.h"
#include "core/scheduler.h"
#include "data/config.h"
#include "ui/window_context.h"

#include <QString>

#include <array>
#include <atomic>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QPushButton;

// The batch run behind Start and Pause: makes, resumes, pauses and stops the
// Scheduler, keeps the run state and the two buttons in step, and refuses to
// start while a table is open in another program.
namespace nivora::ui {

class ParamsPanel;

struct ButtonState {
    const char* start_text;
    bool start_enabled;
    bool pause_enabled;
};

// BUTTON_STATES: idle, running, paused.
inline constexpr std::array<ButtonState, 3> BUTTON_STATES = {{
    {"开 始", true, false},
    {"运行中", false, true},
    {"继 续", true, false},
}};
inline constexpr const char* PAUSE_TEXT = "暂 停（F9）";

class RunControl {
public:
    RunControl(WindowContext& context, core::EventQueue& events, ParamsPanel& params, QPushButton& start,
               QPushButton& pause);

    UiState state() const { return state_.load(); }
    void set_state(UiState state);
    core::Scheduler* scheduler() const { return scheduler_.get(); }

    // Start, or Continue while paused.
    void start();
    void pause();
    // A new run in retry mode over the `count` rows just written back.
    void start_retry_run(std::size_t count);
    // True when no table is open in another program; else warns, naming the
    // button to press again.
    bool tables_free(const QString& again);

    // Asks what closing needs asking and stops a live worker; true when the
    // window may close.
    bool confirm_close();
    // The window has closed: a worker that would not end is left to end with
    // the process, never joined.
    void leave_running_worker();
    // True when the window closed while a worker would not end: the process
    // must then end without waiting for it.
    bool worker_left() const { return worker_left_; }
    // Counts the runs started; tells one run's retry list from a later one's.
    unsigned long long run_number() const { return run_number_; }

private:
    std::pair<std::optional<data::Settings>, std::vector<std::string>> collect_params() const;
    bool save_params();
    void apply_live_params();
    void wait_worker(double seconds);
    std::unique_ptr<core::Scheduler> make_scheduler(bool retry_mode);
    unsigned long long run_number_ = 0;

    WindowContext& context_;
    core::EventQueue& events_;
    ParamsPanel& params_;
    QPushButton& start_;
    QPushButton& pause_;
    std::atomic<UiState> state_{UiState::IDLE};
    std::unique_ptr<core::Scheduler> scheduler_;
    bool worker_left_ = false;
};

}  // namespace nivora::ui
