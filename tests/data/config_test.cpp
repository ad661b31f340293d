#include "data/config.h"

#include "utils/atomic_file.h"

#include "support/temp_dir.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <functional>

namespace nivora::data {
namespace {

namespace fs = std::filesystem;
using test::read_text;
using test::TempDir;
using test::write_text;
using utils::Json;

Settings from(const char* json) { return normalize(Json::parse(json)); }

TEST(Config, MissingFileGivesDefaultsAndCreatesNothing)
{
    TempDir dir;
    EXPECT_EQ(load(dir / "config.json"), DEFAULTS);
    EXPECT_FALSE(fs::exists(dir / "config.json"));
}

TEST(Config, WholeNumbersAreParsedAndClamped)
{
    struct Case {
        const char* json;
        int Settings::*member;
        int want;
    } cases[] = {
        {R"({"interval_min": 2})", &Settings::interval_min, 5},
        {R"({"daily_limit": -3})", &Settings::daily_limit, 0},
        {R"({"remark_max_len": 500})", &Settings::remark_max_len, 200},
        {R"({"step_timeout_sec": "fast"})", &Settings::step_timeout_sec, 15},
        {R"({"retry_remind_minutes": 12.7})", &Settings::retry_remind_minutes, 12},
        {R"({"retry_remind_minutes": " 30 "})", &Settings::retry_remind_minutes, 30},
        {R"({"save_every_rows": true})", &Settings::save_every_rows, 1},
        {R"({"daily_limit": null})", &Settings::daily_limit, 0},
        {R"({"anchor_fuzzy_distance": [1]})", &Settings::anchor_fuzzy_distance, 1},
        {R"({"min_window_width": "99999999999999999999"})", &Settings::min_window_width, 4000},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(from(c.json).*c.member, c.want) << c.json;
    }
}

TEST(Config, IntervalsAreOrdered)
{
    const Settings s = from(R"({"interval_min": 90, "interval_max": 30})");
    EXPECT_EQ(s.interval_min, 30);
    EXPECT_EQ(s.interval_max, 90);
}

TEST(Config, TextsAndTruthValues)
{
    EXPECT_EQ(from(R"({"tag": "   "})").tag, "客户");
    EXPECT_EQ(from(R"({"remark_template": ""})").remark_template, "客户{姓名}{电话}{公司}{当天日期}");
    EXPECT_EQ(from(R"({"remark_template": "{姓名}"})").remark_template, "{姓名}");
    EXPECT_EQ(from(R"({"greeting_text": null})").greeting_text, "");
    EXPECT_EQ(from(R"({"greeting_text": 0})").greeting_text, "");
    EXPECT_EQ(from(R"({"greeting_text": "你好"})").greeting_text, "你好");
    EXPECT_EQ(from(R"({"input_file": false})").input_file, "data/输入数据.xlsx");
    EXPECT_EQ(from(R"({"status_feedback": "关闭"})").status_feedback, "关闭");
    EXPECT_TRUE(from(R"({"use_tag": "false"})").use_tag);
    EXPECT_FALSE(from(R"({"use_tag": 0})").use_tag);
    EXPECT_FALSE(from(R"({"humanize": []})").humanize);
}

TEST(Config, FloatsPairsAndMappings)
{
    EXPECT_EQ(from(R"({"field_scan_ratio": "7.5"})").field_scan_ratio, 7.5);
    EXPECT_EQ(from(R"({"field_scan_ratio": true})").field_scan_ratio, 1.0);
    EXPECT_EQ(from(R"({"field_scan_ratio": "nan"})").field_scan_ratio, 12.0);
    EXPECT_EQ(from(R"({"field_scan_ratio": {}})").field_scan_ratio, 12.0);

    EXPECT_FALSE(from(R"({"plus_button_rel": [0.5]})").plus_button_rel);
    EXPECT_FALSE(from(R"({"plus_button_rel": "0.1,0.2"})").plus_button_rel);
    EXPECT_FALSE(from(R"({"plus_button_rel": [0.1, "0.2"]})").plus_button_rel);
    const auto rel = from(R"({"plus_button_rel": [0.0312, 1]})").plus_button_rel;
    ASSERT_TRUE(rel);
    EXPECT_EQ((*rel)[0], 0.0312);
    EXPECT_EQ((*rel)[1], 1.0);

    const Settings s = from(R"({"import_mapping": {"手机": "phone", "职位": "title", "单位": 3}})");
    EXPECT_EQ(s.import_mapping, (std::map<std::string, std::string>{{"手机", "phone"}}));
    EXPECT_TRUE(from(R"({"import_mapping": ["phone"]})").import_mapping.empty());
}

TEST(Config, SaveWritesTheExactFileForm)
{
    TempDir dir;
    Settings s;
    s.plus_button_rel = std::array<double, 2>{0.0312, 0.5};
    s.import_mapping = {{"手机号码", "phone"}};
    s.input_file = "";
    s.interval_min = 700;
    const auto path = save(s, dir / "config.json");
    EXPECT_EQ(path, dir / "config.json");
    EXPECT_FALSE(fs::exists(utils::tmp_path_for(path)));
    EXPECT_EQ(read_text(path), R"({
  "greeting_text": "",
  "use_title_prefix": false,
  "enable_validation": true,
  "interval_min": 70,
  "interval_max": 600,
  "remark_template": "客户{姓名}{电话}{公司}{当天日期}",
  "remark_max_len": 32,
  "tag": "客户",
  "use_tag": true,
  "daily_limit": 0,
  "try_other_phones": true,
  "status_feedback": "文件传输助手",
  "input_file": "data/输入数据.xlsx",
  "auto_archive": false,
  "archive_prompt_date": "",
  "step_timeout_sec": 15,
  "humanize": true,
  "save_every_rows": 10,
  "save_every_sec": 60,
  "debug_log": false,
  "field_scan_ratio": 12.0,
  "anchor_fuzzy_distance": 1,
  "min_window_width": 0,
  "plus_button_rel": [
    0.0312,
    0.5
  ],
  "retry_remind_minutes": 10,
  "reapply_after_days": 0,
  "import_mapping": {
    "手机号码": "phone"
  }
})");
    // The caller's value is not touched by the save's normalisation.
    EXPECT_EQ(s.interval_min, 700);
    EXPECT_EQ(load(path), normalize(s));
}

TEST(Config, UnknownKeysSurviveNeitherLoadNorSave)
{
    TempDir dir;
    write_text(dir / "config.json", R"({"tag": "VIP", "colour": "red"})");
    const Settings s = load(dir / "config.json");
    EXPECT_EQ(s.tag, "VIP");
    save(s, dir / "config.json");
    EXPECT_EQ(read_text(dir / "config.json").find("colour"), std::string::npos);
}

TEST(Config, BrokenFilesFallBackToDefaults)
{
    TempDir dir;
    const auto path = dir / "config.json";
    const auto bak = dir / "config.json.bak";

    // Valid JSON that is not an object: defaults, and the file stays.
    write_text(path, "[1, 2]");
    EXPECT_EQ(load(path), DEFAULTS);
    EXPECT_TRUE(fs::exists(path));
    EXPECT_FALSE(fs::exists(bak));

    // Cut off mid-object, or not UTF-8: moved aside, replacing an older copy.
    for (const char* text : {"{\"tag\": \"VI", "{\"tag\": \"\xff\"}"}) {
        write_text(bak, "older");
        write_text(path, text);
        EXPECT_EQ(load(path), DEFAULTS);
        EXPECT_FALSE(fs::exists(path));
        EXPECT_EQ(read_text(bak), text);
    }
}

TEST(Config, ADamagedFileKeepsEveryReadableSetting)
{
    struct Case {
        const char* what;
        const char* text;
        std::vector<std::string> reset;
        std::function<bool(const Settings&)> kept;
    } cases[] = {
        {"an overflowing number loses only its own key",
         R"({"interval_min": 30, "daily_limit": 1e999, "tag": "同事"})",
         {"daily_limit"},
         [](const Settings& s) { return s.interval_min == 30 && s.tag == "同事" && s.daily_limit == 0; }},
        {"cut off in the middle: every pair before the cut",
         R"({"greeting_text": "你好", "interval_max": 90, "remark_template": "客户{姓)",
         {"remark_template"},
         [](const Settings& s) {
             return s.greeting_text == "你好" && s.interval_max == 90 && s.remark_template == DEFAULTS.remark_template;
         }},
        {"a text that is not UTF-8; unknown keys are not reported",
         "{\"use_tag\": false, \"tag\": \"\xff\", \"colour\": 1e999}",
         {"tag"},
         [](const Settings& s) { return !s.use_tag && s.tag == "客户"; }},
        {"a nested value with an overflow",
         R"({"plus_button_rel": [0.1, 1e999], "humanize": false, "import_mapping": {"号": "phone"}})",
         {"plus_button_rel"},
         [](const Settings& s) { return !s.plus_button_rel && !s.humanize && s.import_mapping.at("号") == "phone"; }},
        {"a key without its value",
         R"({"interval_min": 30, "tag")",
         {"tag"},
         [](const Settings& s) { return s.interval_min == 30; }},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const auto path = dir / "config.json";
        write_text(path, c.text);
        const ConfigLoad loaded = load_reporting(path);
        EXPECT_TRUE(loaded.damaged) << c.what;
        EXPECT_EQ(loaded.reset_keys, c.reset) << c.what;
        EXPECT_TRUE(c.kept(loaded.settings)) << c.what;
        EXPECT_EQ(read_text(dir / "config.json.bak"), c.text) << c.what;
    }
}

TEST(Config, DamageIsToldOnlyForADamagedFile)
{
    ConfigLoad sound;
    EXPECT_EQ(damage_notice(sound), "");
    EXPECT_EQ(damage_log_line(sound), "");

    ConfigLoad all_read{.damaged = true};
    EXPECT_EQ(damage_notice(all_read),
              "设置文件 config.json 有损坏，读得出的设置都已保留（原文件另存为 config.json.bak）");

    ConfigLoad some_lost{.damaged = true, .reset_keys = {"daily_limit", "tag"}};
    EXPECT_EQ(damage_log_line(some_lost),
              "config.json 已损坏，原文件另存为 config.json.bak；这些设置读不出，已恢复默认："
              "daily_limit、tag；其余读得出的设置都已保留");

    TempDir dir;
    write_text(dir / "config.json", R"({"tag": "同事"})");
    EXPECT_FALSE(load_reporting(dir / "config.json").damaged);
}

TEST(Config, ByteOrderMarkIsAccepted)
{
    TempDir dir;
    write_text(dir / "config.json", "\xEF\xBB\xBF{\"daily_limit\": 40}");
    EXPECT_EQ(load(dir / "config.json").daily_limit, 40);
}

TEST(Config, DailyLimitTextNamesSentAndLimit)
{
    EXPECT_EQ(daily_limit_text(3, 5), "今日已发送 3 条申请，达到上限 5 条");
}

}  // namespace
}  // namespace nivora::data
