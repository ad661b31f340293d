#pragma once

#include "core/events.h"
#include "core/scheduler.h"
#include "core/wechat_port.h"
#include "data/config.h"
#include "data/importer.h"
#include "platform/desktop.h"
#include "utils/clock.h"
#include "utils/random.h"

#include <QString>
#include <QWidget>

#include <array>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

class QBoxLayout;
class QDialog;
class QLabel;
class QPushButton;
class QScrollArea;

// The main window: parameters, Start and Pause, the live status, the footer.
// It turns buttons, F9 and closing into Scheduler operations and drains the
// engine's events every 100 ms; it never touches WeChat itself.
namespace nivora::ui {

class ParamsPanel;
class StatusPanel;
class RunDialog;

enum class UiState { IDLE, RUNNING, PAUSED };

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
inline constexpr std::array<const char*, 4> LIVE_PARAM_KEYS = {"tag", "use_tag", "interval_min", "interval_max"};
inline constexpr const char* FOOTER_NOTICE =
    "\n新版已更新，支持微信 4.2.0.12，同时兼容旧版本；如遇找不到窗口或报错，请更新升级。";
inline constexpr const char* DOWNLOAD_URL = "https://nivora.cn/download";
inline constexpr double HOTKEY_POLL_SECONDS = 0.12;
inline constexpr double PLUS_WATCH_SECONDS = 900.0;
inline constexpr int PLUS_POLL_MS = 150;
inline constexpr int PUMP_MS = 100;
inline constexpr int ARCHIVE_CHECK_MS = 300;
inline constexpr int IMPORT_FIRST_MS = 1500;
inline constexpr int IMPORT_EVERY_MS = 8000;
inline constexpr int IMPORT_MAX_FAILURES = 5;
inline constexpr int MAPPING_SHOWN_HEADERS = 12;
inline constexpr const char* IGNORE_CHOICE = "忽略";

// The message boxes the window shows; tests answer them from a script.
class Prompter {
public:
    virtual ~Prompter() = default;
    virtual bool ask_yes_no(QWidget* parent, const QString& title, const QString& text);
    virtual void warn(QWidget* parent, const QString& title, const QString& text);
    virtual void info(QWidget* parent, const QString& title, const QString& text);
    virtual void error(QWidget* parent, const QString& title, const QString& text);
};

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

// One "+" click watch: the rectangle, the result and the cancel flag.
struct ClickWatch {
    platform::Rect rect;
    std::atomic<int> result{0};  // 0 none yet, 1 clicked, 2 timeout
    std::atomic<int> x{0};
    std::atomic<int> y{0};
    std::atomic<bool> cancel{false};
};

// The event fields of a status event as texts, in the event's order.
std::vector<std::pair<std::string, std::string>> status_fields(const core::StatusUpdate& update);

class NivoraApp : public QWidget {
public:
    explicit NivoraApp(AppDeps deps, std::optional<data::Settings> settings = std::nullopt);
    ~NivoraApp() override;

    void set_state(UiState state);
    UiState state() const { return state_.load(); }

    std::pair<std::optional<data::Settings>, std::vector<std::string>> collect_params() const;
    bool save_params();
    void on_start();
    void on_pause();
    // True when the window may be destroyed.
    bool on_close();
    void _poll_events();
    // One reading of F9; false when the key state could not be read.
    bool _hotkey_step(std::optional<bool> down);

    // ---- run dialogs
    void _show_temp_done(long long total, long long success, long long failed);
    void _show_plus_help(const core::NeedPlus& request);
    void _close_plus_dialog();
    void _reply_plus(core::PlusReplyKind kind, std::optional<platform::Point> position = std::nullopt);
    void _offer_retry(long long count);
    void _retry_now();
    void _open_input();
    void _open_temp();
    void _maybe_offer_archive();
    void _show_archive_dialog(int count);
    void _do_archive(bool automatic);
    void _center_dialog(QWidget* dialog, int w, int h);
    void _place_bottom_right(QWidget* dialog, int w, int h);
    int _dialog_height(int h, int margin = 80);

    // ---- import flow
    void _import_tick();
    void _import_dropped();
    void _ask_import(const data::SheetData& sheet);
    void _do_import(const data::SheetData& sheet);
    void _show_mapping_dialog(const data::SheetData& sheet);
    void _close_mapping_dialog();

    // ---- fitting
    void _fit_to_screen();
    void _on_root_configure();
    void _rebalance(std::optional<int> height = std::nullopt);
    double _dpi_scale() const;

    // ---- for the program and tests
    data::Settings& cfg() { return cfg_; }
    core::EventQueue& events() { return events_; }
    core::Scheduler* scheduler() const { return scheduler_.get(); }
    StatusPanel* status_panel() const { return status_; }
    ParamsPanel* params_panel() const { return params_; }
    QPushButton* start_button() const { return start_; }
    QPushButton* pause_button() const { return pause_; }
    QDialog* plus_dialog() const;
    QDialog* retry_dialog() const;
    QDialog* temp_done_dialog() const;
    QDialog* archive_dialog() const;
    QDialog* mapping_dialog() const;
    std::shared_ptr<ClickWatch> click_watch() const { return watch_; }
    struct PlusReplySent {
        core::PlusReplyKind kind;
        std::optional<platform::Point> position;
    };
    const std::optional<PlusReplySent>& last_plus_reply() const { return last_plus_reply_; }
    const std::set<std::string>& import_skipped() const { return skip_; }
    std::optional<bool> fits() const { return fits_; }
    QScrollArea* body() const { return body_; }
    void show_help();
    // True when the window closed while a worker would not end: the process
    // must then end without waiting for it.
    bool worker_left() const { return worker_left_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    QWidget* build_bottom();
    QWidget* build_footer();
    void ensure_tables();
    std::unique_ptr<core::Scheduler> make_scheduler(bool retry_mode);
    void _warn_tables_in_use(const std::vector<std::string>& busy, const QString& again);
    std::vector<std::string> busy_tables();
    void _apply_live_params();
    void set_action(const QString& text);
    void wait_worker(double seconds);
    void start_click_watch(platform::Rect rect);
    void poll_click_watch(std::shared_ptr<ClickWatch> watch);
    void hotkey_loop();
    void save_settings_quietly();
    void open_file(const std::filesystem::path& path);
    void log_info(const std::string& text);
    void log_error(const std::string& text);
    Prompter& prompter();
    platform::Desktop& system() const { return deps_.system != nullptr ? *deps_.system : *deps_.desktop; }
    RunDialog* make_dialog(const QString& title, const QString& heading, const QString& body, const QString& hint = {});

    AppDeps deps_;
    Prompter default_prompter_;
    data::Settings cfg_;
    std::atomic<UiState> state_{UiState::IDLE};
    core::EventQueue events_;
    std::unique_ptr<core::Scheduler> scheduler_;
    bool worker_left_ = false;

    ParamsPanel* params_ = nullptr;
    StatusPanel* status_ = nullptr;
    QPushButton* start_ = nullptr;
    QPushButton* pause_ = nullptr;
    QScrollArea* body_ = nullptr;
    QWidget* bottom_ = nullptr;
    QWidget* footer_ = nullptr;
    QBoxLayout* root_ = nullptr;

    RunDialog* plus_dialog_ = nullptr;
    RunDialog* retry_dialog_ = nullptr;
    RunDialog* temp_done_dialog_ = nullptr;
    RunDialog* archive_dialog_ = nullptr;
    RunDialog* mapping_dialog_ = nullptr;
    RunDialog* help_dialog_ = nullptr;
    std::shared_ptr<ClickWatch> watch_;
    std::optional<PlusReplySent> last_plus_reply_;
    std::vector<std::thread> watch_threads_;

    std::vector<data::InputRecord> pending_retry_;
    std::set<std::string> skip_;
    std::map<std::string, int> failures_;
    bool import_busy_ = false;

    std::optional<bool> fits_;
    bool relayout_pending_ = false;

    std::thread hotkey_thread_;
    std::mutex hotkey_mutex_;
    std::condition_variable hotkey_cv_;
    bool hotkey_quit_ = false;
    bool f9_down_ = false;
};

}  // namespace nivora::ui
