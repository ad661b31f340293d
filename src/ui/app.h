#pragma once

#include "core/events.h"
#include "data/config.h"
#include "ui/window_context.h"

#include <QPointer>
#include <QWidget>

#include <filesystem>
#include <memory>
#include <optional>

class QBoxLayout;
class QPushButton;

// The main window: parameters, Start and Pause, the live status, the footer.
// It drains the engine's events every 100 ms and hands each to the part of
// the window it concerns; it never touches WeChat itself.
namespace nivora::ui {

class Attention;
class BatchProgressView;
class FirstStartGuide;
class ParamsPanel;
class StatsView;
class StatusPanel;
class RunControl;
class WindowFit;
class HotkeyWatch;
struct DialogFlows;

inline constexpr const char* FOOTER_NOTICE =
    "\n新版已更新，支持微信 4.2.0.12，同时兼容旧版本；如遇找不到窗口或报错，请更新升级。";
inline constexpr int PUMP_MS = 100;

// The maker's download page as the build names it; empty when it names none.
QString download_address();
inline constexpr int ARCHIVE_CHECK_MS = 300;
inline constexpr int IMPORT_FIRST_MS = 1500;

class MainWindow : public QWidget {
public:
    explicit MainWindow(AppDeps deps, std::optional<data::Settings> settings = std::nullopt);
    ~MainWindow() override;

    UiState state() const;
    void set_state(UiState state);
    void on_start();
    void on_pause();
    // Hands every queued engine event to the window.
    void handle_pending_events();

    data::Settings& settings() { return context_.settings(); }
    core::EventQueue& events() { return events_; }
    RunControl& run() const { return *run_; }
    WindowFit& fit() const { return *fit_; }
    DialogFlows& flows() const { return *flows_; }
    HotkeyWatch& hotkey() const { return *hotkey_; }
    StatusPanel* status_panel() const { return status_; }
    ParamsPanel* params_panel() const { return params_; }
    QPushButton* start_button() const { return start_; }
    QPushButton* pause_button() const { return pause_; }
    BatchProgressView* progress_view() const { return progress_; }
    FirstStartGuide* first_start_guide() const { return guide_; }
    Attention& attention() const { return *attention_; }
    // Opens the statistics of the last 30 days (one window, brought forward when open).
    StatsView* show_stats();
    // Shows the first-start steps while the input table is empty, no batch
    // runs and none has ever run here.
    void refresh_first_start();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void set_action(const QString& text);
    void sync_progress_view();
    // The status line about a batch left unfinished, kept in step with the input table.
    void refresh_resume_notice();
    // Once at start: a program folder kept in sync by a cloud client.
    void warn_if_synced();
    bool has_run_a_batch();

    // One engine event: the panels take status lines, the flows the rest.
    void handle_event(const core::Event& event);

    AppDeps deps_;
    WindowContext context_;
    core::EventQueue events_;
    ParamsPanel* params_ = nullptr;
    StatusPanel* status_ = nullptr;
    QPushButton* start_ = nullptr;
    QPushButton* pause_ = nullptr;
    BatchProgressView* progress_ = nullptr;
    FirstStartGuide* guide_ = nullptr;
    QPointer<StatsView> stats_;
    // The input table as last looked at: its time and size, and whether it was empty.
    std::optional<std::pair<std::filesystem::file_time_type, std::uintmax_t>> input_seen_;
    bool input_empty_ = false;
    // Once true, the first-start steps stay away.
    bool ran_before_ = false;
    // The resume line as last shown; empty when none is shown.
    QString resume_notice_;
    std::unique_ptr<RunControl> run_;
    std::unique_ptr<WindowFit> fit_;
    std::unique_ptr<DialogFlows> flows_;
    std::unique_ptr<HotkeyWatch> hotkey_;
    std::unique_ptr<Attention> attention_;
};

}  // namespace nivora::ui
