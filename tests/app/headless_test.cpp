// The headless runner as a user's machine meets it: a process that can die at
// any moment and is simply started again.
#include "data/config.h"
#include "data/excel_io.h"
#include "data/ledger.h"
#include "data/xlsx/workbook.h"
#include "sim/wechat/journal.h"
#include "utils/clock.h"
#include "utils/paths.h"
#include "utils/random.h"

#include "support/child_process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace nivora;
using Clock = std::chrono::steady_clock;

// A stranger, a friend, a number nobody has, a repeat, a bad number, and rows
// that need their other numbers (one of which repeats an earlier number).
constexpr const char* SCENARIO = R"({
  "name": "kill-restart",
  "tags": ["客户"],
  "delays": {"menu": 0, "add_window": 0.05, "search": 0.05, "apply_window": 0.05, "close_after_confirm": 0.05},
  "directory": {
    "13800000001": {"kind": "stranger", "nickname": "甲"},
    "13800000002": {"kind": "friend", "nickname": "乙", "remark": "乙-老客户", "tags": ["客户"]},
    "13800000003": {"kind": "not_found"},
    "13800000004": {"kind": "stranger", "nickname": "丁"},
    "13800000006": {"kind": "stranger", "nickname": "己"},
    "13800000007": {"kind": "stranger", "nickname": "庚"},
    "13800000008": {"kind": "stranger", "nickname": "辛"},
    "13800000009": {"kind": "stranger", "nickname": "癸"}
  }
})";

const std::vector<data::InputRecord>& input_rows()
{
    static const std::vector<data::InputRecord> rows = {
        {"甲公司", "甲", "13800000001", "", ""},
        {"乙公司", "乙", "13800000002", "", ""},
        {"丙公司", "丙", "13800000003", "", ""},
        {"丁公司", "丁", "13800000004", "", "展会"},
        {"戊公司", "戊", "13800000001", "", "与甲同号"},
        {"己公司", "己", "13800000005", "13800000006", ""},
        {"庚公司", "庚", "13800000007", "", ""},
        {"辛公司", "辛", "13800000008", "13800000004", ""},
        {"壬公司", "壬", "12345", "", ""},
        {"癸公司", "癸", "13800000009", "", ""},
    };
    return rows;
}

struct Exit {
    bool killed = false;
    int code = -1;
};

// Runs the program with the given arguments until it ends, `kill_now` says so
// (polled every 2 ms with the seconds since the start), or `limit` seconds
// have passed; a run ended by the test is reported as killed.
template <typename KillNow>
Exit run_nivora_until(const std::vector<std::string>& args, const fs::path& out, KillNow kill_now, double limit)
{
    test::ChildProcess child(NIVORA_DEMO_EXE, args, out);
    const auto start = Clock::now();
    for (;;) {
        if (const auto code = child.exit_code()) {
            return {false, *code};
        }
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        if (elapsed >= limit || kill_now(elapsed)) {
            child.kill();
            return {true, -1};
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// With a kill time: killed once that much wall time has passed.
Exit run_nivora(const std::vector<std::string>& args, const fs::path& out, std::optional<double> kill_after,
                double limit = 120)
{
    return run_nivora_until(
        args, out, [&](double elapsed) { return kill_after && elapsed >= *kill_after; }, limit);
}

// A root folder with the contacts, fast settings and the scenario file.
struct Home {
    test::TempDir dir;
    test::ScopedEnv env{"NIVORA_HOME", utils::path_text(dir.path())};
    fs::path scenario = dir.path() / "scenario.json";

    Home(const char* scenario_text, const std::vector<data::InputRecord>& rows)
    {
        test::write_text(scenario, scenario_text);
        data::Settings s;
        s.humanize = false;
        s.interval_min = 1;
        s.interval_max = 1;
        data::save(s);
        data::write_input_rows(dir.path() / "data" / u8"输入数据.xlsx", rows);
    }
    fs::path output() const { return dir.path() / "data" / u8"输出结果.xlsx"; }
    fs::path journal() const { return dir.path() / "logs" / "sim-journal.jsonl"; }
    fs::path console() const { return dir.path() / "console.txt"; }
};

// Company and name of every ledger row, counted; `maybe_sent` counts the rows
// recorded as possibly sent by a run that died after the confirm click.
std::map<std::string, int> ledger_rows(const fs::path& output, int& maybe_sent)
{
    std::map<std::string, int> seen;
    const auto values = xlsx::read_values(output);
    for (std::size_t r = 2; r <= values.rows.size(); ++r) {
        ++seen[data::cell_text(values.at(r, 1)) + "/" + data::cell_text(values.at(r, 2))];
        maybe_sent += data::cell_text(values.at(r, 7)).find("可能已发送") != std::string::npos ? 1 : 0;
    }
    return seen;
}

std::string tail_of(const fs::path& file)
{
    const std::string text = test::read_text(file);
    return text.size() > 3000 ? text.substr(text.size() - 3000) : text;
}

TEST(HeadlessRunner, KilledAtRandomMomentsAndRestartedEveryRowEndsOnceAndNoNumberIsAppliedToTwice)
{
#ifdef _WIN32
    constexpr int SEEDS = 10;  // a process start costs seconds there (under Wine)
#else
    constexpr int SEEDS = 30;
#endif
    int total_runs = 0;
    int total_kills = 0;
    int maybe_sent = 0;
    // Kills land anywhere in a run: the window follows how long a whole run
    // takes on this machine, at most two seconds.
    double window = 0;
    {
        Home home(SCENARIO, input_rows());
        const auto started = Clock::now();
        const Exit e =
            run_nivora({"--headless", "--scenario", utils::path_text(home.scenario)}, home.console(), std::nullopt);
        window = std::clamp(std::chrono::duration<double>(Clock::now() - started).count(), 0.3, 2.0);
        ASSERT_EQ(e.code, 0) << tail_of(home.console());
    }
    for (int seed = 1; seed <= SEEDS; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Home home(SCENARIO, input_rows());
        utils::Random random(static_cast<std::uint64_t>(seed));
        const int kills = random.randint(1, 3);
        const std::vector<std::string> args{"--headless", "--scenario", utils::path_text(home.scenario)};
        int runs = 0;
        int kills_done = 0;
        bool finished = false;
        while (runs < kills + 6 && !finished) {
            ++runs;
            std::optional<double> kill_at;
            if (kills_done < kills) {
                kill_at = random.uniform(0.02, window);
            }
            const Exit e = run_nivora(args, home.console(), kill_at);
            kills_done += e.killed ? 1 : 0;
            finished = !e.killed && e.code == 0;
        }
        total_runs += runs;
        total_kills += kills_done;
        ASSERT_TRUE(finished) << tail_of(home.console());

        const auto seen = ledger_rows(home.output(), maybe_sent);
        for (const auto& row : input_rows()) {
            EXPECT_EQ(seen.count(row.company + "/" + row.name) ? seen.at(row.company + "/" + row.name) : 0, 1)
                << row.company << "\n"
                << tail_of(home.console());
        }
        EXPECT_EQ(seen.size(), input_rows().size());

        std::map<std::string, int> applied;
        for (const auto& a : sim::wechat::load_journal(home.journal())) {
            ++applied[a.phone];
        }
        for (const auto& [phone, times] : applied) {
            EXPECT_EQ(times, 1) << phone << " after " << kills_done << " kills\n" << tail_of(home.console());
        }
        if (HasFailure()) {
            return;
        }
    }
    std::cout << SEEDS << " seeds, " << total_runs << " runs, " << total_kills << " of them killed, " << maybe_sent
              << " rows recorded as possibly sent\n";
}

TEST(HeadlessRunner, LedgerTimesAreWallClockTimesThatNeverGoBackAcrossRuns)
{
    Home home(SCENARIO, input_rows());
    // Minute-long intervals: a clock that ran on with the free waits would
    // put the last rows many minutes into the future.
    data::Settings s = data::load();
    s.interval_min = 60;
    s.interval_max = 60;
    data::save(s);
    const std::vector<std::string> args{"--headless", "--scenario", utils::path_text(home.scenario)};
    const std::string before = utils::format_datetime(std::chrono::system_clock::now());
    ASSERT_EQ(run_nivora(args, home.console(), std::nullopt).code, 0) << tail_of(home.console());
    data::write_input_rows(home.dir.path() / "data" / u8"输入数据.xlsx",
                           {{"子公司", "子", "13800000003", "", ""}, {"丑公司", "丑", "13800000009", "", ""}});
    ASSERT_EQ(run_nivora(args, home.console(), std::nullopt).code, 0) << tail_of(home.console());
    const std::string after = utils::format_datetime(std::chrono::system_clock::now());

    const auto values = xlsx::read_values(home.output());
    ASSERT_EQ(values.rows.size(), input_rows().size() + 3);
    std::string previous = before;
    for (std::size_t r = 2; r <= values.rows.size(); ++r) {
        const std::string when = data::cell_text(values.at(r, 9));
        EXPECT_GE(when, previous) << "row " << r;
        EXPECT_LE(when, after) << "row " << r;
        previous = when;
    }
}

TEST(HeadlessRunner, EveryShippedScenarioRunsItsOwnContactsFromAFreshRootFolder)
{
    const struct {
        const char* file;
        int exit_code;
        std::size_t applications;
        bool has_results;
    } cases[] = {
        {"basic.json", 0, 1, true},
        {"faults.json", 3, 2, true},
        {"favorites_page.json", 0, 1, true},
        {"main_vanish.json", 3, 2, true},
        {"plus_unrecognisable.json", 3, 0, false},
        {"risk_after_confirm.json", 3, 1, true},
        {"scale125_offscreen.json", 0, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        test::TempDir dir;
        test::ScopedEnv env{"NIVORA_HOME", utils::path_text(dir.path())};
        const fs::path console = dir.path() / "console.txt";
        const fs::path scenario = fs::path(NIVORA_SCENARIOS) / c.file;
        const Exit e = run_nivora({"--headless", "--scenario", utils::path_text(scenario)}, console, std::nullopt);
        EXPECT_EQ(e.code, c.exit_code) << tail_of(console);
        EXPECT_EQ(sim::wechat::load_journal(dir.path() / "logs" / "sim-journal.jsonl").size(), c.applications);
        const std::string text = test::read_text(console);
        const fs::path output = dir.path() / "data" / u8"输出结果.xlsx";
        // The results line names a ledger only when there is one to look at.
        EXPECT_EQ(text.find("结果见 " + utils::path_text(output)) != std::string::npos, c.has_results) << text;
        EXPECT_EQ(fs::exists(output) && xlsx::read_values(output).rows.size() > 1, c.has_results);
    }

    // Without contacts and with an empty input table, the run says why nothing happened.
    test::TempDir dir;
    test::ScopedEnv env{"NIVORA_HOME", utils::path_text(dir.path())};
    test::write_text(dir.path() / "s.json", R"({"name": "empty"})");
    const fs::path console = dir.path() / "console.txt";
    run_nivora({"--headless", "--scenario", utils::path_text(dir.path() / "s.json")}, console, std::nullopt);
    EXPECT_NE(test::read_text(console).find("里没有联系人，场景也没有自带名单（contacts）"), std::string::npos)
        << test::read_text(console);
}

TEST(HeadlessRunner, AShortBatchOnTheRealClockSendsOnceAndFinishes)
{
    Home home(SCENARIO, {{"甲公司", "甲", "13800000001", "", ""}, {"乙公司", "乙", "13800000002", "", ""}});
    const Exit e = run_nivora({"--headless", "--real-clock", "--scenario", utils::path_text(home.scenario)},
                              home.console(), std::nullopt, 60);
    ASSERT_FALSE(e.killed) << "still running after a minute\n" << tail_of(home.console());
    EXPECT_EQ(e.code, 0) << tail_of(home.console());

    const auto values = xlsx::read_values(home.output());
    ASSERT_EQ(values.rows.size(), 3u);
    EXPECT_EQ(data::cell_text(values.at(2, 6)), "已发送申请");
    EXPECT_EQ(data::cell_text(values.at(3, 6)), "已是好友");
    const auto apps = sim::wechat::load_journal(home.journal());
    ASSERT_EQ(apps.size(), 1u);
    EXPECT_EQ(apps[0].phone, "13800000001");
    // Every event reached the console as a line.
    const std::string console = test::read_text(home.console());
    EXPECT_NE(console.find("row index=1 reason= status=已发送申请"), std::string::npos);
    EXPECT_NE(console.find("finished finished=true"), std::string::npos);
}

TEST(HeadlessRunner, KilledBetweenTheConfirmClickAndTheLedgerSaveTheRowIsRecordedOnce)
{
    // The application window takes two seconds to close after "确定": the
    // program has clicked and not yet written its ledger when it dies.
    std::string scenario = SCENARIO;
    const std::string quick = "\"close_after_confirm\": 0.05";
    scenario.replace(scenario.find(quick), quick.size(), "\"close_after_confirm\": 2");
    Home home(scenario.c_str(), {{"甲公司", "甲", "13800000001", "", ""}});
    const std::vector<std::string> args{"--headless", "--real-clock", "--scenario", utils::path_text(home.scenario)};

    const Exit killed = run_nivora_until(
        args, home.console(), [&](double) { return !sim::wechat::load_journal(home.journal()).empty(); }, 60);
    ASSERT_TRUE(killed.killed) << "ended before the confirm click\n" << tail_of(home.console());
    EXPECT_EQ(data::count_output_rows(home.output()), 0) << "the row was recorded before the kill";

    const Exit again = run_nivora(args, home.console(), std::nullopt, 60);
    ASSERT_FALSE(again.killed) << tail_of(home.console());
    EXPECT_EQ(again.code, 0) << tail_of(home.console());
    int maybe_sent = 0;
    const auto seen = ledger_rows(home.output(), maybe_sent);
    EXPECT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen.count("甲公司/甲") ? seen.at("甲公司/甲") : 0, 1) << tail_of(home.console());
    EXPECT_EQ(maybe_sent, 1) << tail_of(home.console());
    EXPECT_EQ(sim::wechat::load_journal(home.journal()).size(), 1u);
}

}  // namespace
