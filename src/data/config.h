#pragma once

#include "utils/json_util.h"

#include <array>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace nivora::data {

// The "状态反馈" value that sends a progress line to the File Transfer
// assistant after each send; any other value sends none.
inline constexpr const char* FEEDBACK_TO_FILE_HELPER = "文件传输助手";

// The user's settings, typed. The loose rules of the JSON file (texts for
// numbers, clamps, defaults for nonsense) are applied only at the file
// boundary, by normalize().
struct Settings {
    std::string greeting_text;
    bool use_title_prefix = false;
    bool enable_validation = true;
    int interval_min = 20;
    int interval_max = 70;
    std::string remark_template = "客户{姓名}{电话}{公司}{当天日期}";
    int remark_max_len = 32;
    std::string tag = "客户";
    bool use_tag = true;
    int daily_limit = 0;
    bool try_other_phones = true;
    std::string status_feedback = FEEDBACK_TO_FILE_HELPER;
    std::string input_file = "data/输入数据.xlsx";
    bool auto_archive = false;
    std::string archive_prompt_date;
    int step_timeout_sec = 15;
    bool humanize = true;
    // Seconds the person at the PC must leave mouse and keyboard alone before
    // the batch takes them back.
    int user_idle_sec = 10;
    int save_every_rows = 10;
    int save_every_sec = 60;
    bool debug_log = false;
    double field_scan_ratio = 12.0;
    int anchor_fuzzy_distance = 1;
    int min_window_width = 0;
    std::optional<std::array<double, 2>> plus_button_rel;  // fractions of the main window
    int retry_remind_minutes = 10;
    // A number applied to from this PC in an earlier batch is applied to again
    // only this many days later; 0: never.
    int reapply_after_days = 0;
    std::map<std::string, std::string> import_mapping;  // normalised header -> field name
    // The team's shared registry (a PostgreSQL URI); empty: this PC alone.
    std::string team_database;
    // The name colleagues see on a claim; empty: the computer's name.
    std::string team_member;

    bool operator==(const Settings&) const = default;
};

inline const Settings DEFAULTS{};

struct IntField {
    const char* key;
    int Settings::*member;
    int lo;
    int hi;
};

struct BoolField {
    const char* key;
    bool Settings::*member;
};

// In file order.
inline constexpr auto INT_FIELDS = std::to_array<IntField>({
    {"interval_min", &Settings::interval_min, 5, 600},
    {"interval_max", &Settings::interval_max, 5, 600},
    {"remark_max_len", &Settings::remark_max_len, 8, 200},
    {"daily_limit", &Settings::daily_limit, 0, 10000},
    {"step_timeout_sec", &Settings::step_timeout_sec, 3, 120},
    {"save_every_rows", &Settings::save_every_rows, 1, 10000},
    {"save_every_sec", &Settings::save_every_sec, 5, 3600},
    {"anchor_fuzzy_distance", &Settings::anchor_fuzzy_distance, 0, 2},
    {"min_window_width", &Settings::min_window_width, 0, 4000},
    {"retry_remind_minutes", &Settings::retry_remind_minutes, 1, 1440},
    {"reapply_after_days", &Settings::reapply_after_days, 0, 3650},
    {"user_idle_sec", &Settings::user_idle_sec, 3, 600},
});

inline constexpr auto BOOL_FIELDS = std::to_array<BoolField>({
    {"use_title_prefix", &Settings::use_title_prefix},
    {"enable_validation", &Settings::enable_validation},
    {"use_tag", &Settings::use_tag},
    {"try_other_phones", &Settings::try_other_phones},
    {"auto_archive", &Settings::auto_archive},
    {"humanize", &Settings::humanize},
    {"debug_log", &Settings::debug_log},
});

// "今日已发送 <sent> 条申请，达到上限 <limit> 条": the start of every message
// about the daily limit.
std::string daily_limit_text(int sent, int limit);

// The field names an import mapping may point to.
inline constexpr std::array<std::string_view, 5> IMPORT_FIELDS = {"company", "name", "phone", "other_phones", "remark"};

// The file's loose JSON pulled into shape: defaults for what is missing or
// nonsensical, clamps for what is out of range, the interval pair ordered.
Settings normalize(const utils::Json& obj);
// A typed value pulled into shape by the same rules (clamps, defaults for blank
// texts, interval order), as a save does before writing.
Settings normalize(const Settings& s);

utils::Json to_json(const Settings& s);
// The exact file text a save writes (never with a database password).
std::string to_file_text(const Settings& s);

Settings load(const std::filesystem::path& path);
Settings load();

// A load with what it had to give up. A file that is no valid JSON is set
// aside as config.json.bak, and every setting that can still be read from it
// is kept; only the unreadable ones take their defaults.
struct ConfigLoad {
    Settings settings;
    bool damaged = false;
    std::vector<std::string> reset_keys;  // known keys whose values were unreadable, in file order
};
ConfigLoad load_reporting(const std::filesystem::path& path);

// For the log: which settings were reset. Empty when the file was sound.
std::string damage_log_line(const ConfigLoad& loaded);
// For the status panel, once at start-up. Empty when the file was sound.
std::string damage_notice(const ConfigLoad& loaded);
// The settings were written, but the database password they carried could not
// go into libpq's password file: the file holds the address without it, so the
// password lives only in memory for this session. The text says so in Chinese.
class PasswordNotStored : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Normalises a copy, writes it atomically and returns the path written. A
// password in `team_database` goes into libpq's password file and never into
// the settings file. Throws a filesystem_error when the file cannot be
// written, PasswordNotStored when only the password could not be kept.
std::filesystem::path save(const Settings& s, const std::filesystem::path& path);
std::filesystem::path save(const Settings& s);

}  // namespace nivora::data
