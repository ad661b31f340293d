// Three PCs of one team, each its own headless runner with its own root folder
// and simulated WeChat, over overlapping lists and one real PostgreSQL server:
// one runner is killed at random moments and restarted, the server is stopped
// mid-batch and started again. Across the three journals every number gets at
// most one application, and every row of every list ends in its ledger.
#include "data/config.h"
#include "data/excel_io.h"
#include "data/team_registry.h"
#include "data/xlsx/workbook.h"
#include "sim/wechat/journal.h"
#include "utils/paths.h"
#include "utils/random.h"

#include "support/child_process.h"
#include "support/pg_server.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace nivora;
using Clock = std::chrono::steady_clock;

constexpr int NUMBERS = 16;
constexpr int PER_LIST = 10;

std::string number(int i) { return "139000000" + std::string(i < 10 ? "0" : "") + std::to_string(i); }

// Every number a stranger except one friend and one nobody has.
std::string scenario_text()
{
    std::string directory;
    for (int i = 1; i <= NUMBERS; ++i) {
        const std::string kind = i == 5   ? R"({"kind": "friend", "nickname": "友", "tags": ["客户"]})"
                                 : i == 9 ? R"({"kind": "not_found"})"
                                          : R"({"kind": "stranger", "nickname": "客)" + std::to_string(i) + "\"}";
        directory += (directory.empty() ? "" : ",\n    ") + std::string("\"") + number(i) + "\": " + kind;
    }
    return R"({
  "name": "team",
  "tags": ["客户"],
  "delays": {"menu": 0, "add_window": 0.02, "search": 0.02, "apply_window": 0.02, "close_after_confirm": 0.02},
  "directory": {
    )" + directory +
           "\n  }\n}";
}

// One PC: its root folder, its list (numbers offset by the PC's place), its settings.
struct Pc {
    test::TempDir dir;
    std::vector<data::InputRecord> rows;

    Pc(int place, const std::string& database)
    {
        test::write_text(dir / "scenario.json", scenario_text());
        data::Settings s;
        s.humanize = false;
        s.interval_min = 1;
        s.interval_max = 1;
        s.team_database = database;
        s.team_member = std::string("成员'") + static_cast<char>('A' + place);
        data::save(s, dir / "config.json");
        for (int k = 0; k < PER_LIST; ++k) {
            const int n = (place * 3 + k) % NUMBERS + 1;
            rows.push_back({"公司" + std::to_string(place), "联系人" + std::to_string(k), number(n), "", ""});
        }
        data::write_input_rows(dir / "data" / u8"输入数据.xlsx", rows);
    }

    std::unique_ptr<test::ChildProcess> start() const
    {
        const test::ScopedEnv home("NIVORA_HOME", utils::path_text(dir.path()));
        return std::make_unique<test::ChildProcess>(
            NIVORA_DEMO_EXE,
            std::vector<std::string>{"--headless", "--scenario", utils::path_text(dir / "scenario.json")},
            dir / "console.txt");
    }

    std::map<std::string, int> ledger_rows() const
    {
        std::map<std::string, int> seen;
        const fs::path output = dir / "data" / u8"输出结果.xlsx";
        if (!fs::exists(output)) {
            return seen;
        }
        const auto values = xlsx::read_values(output);
        for (std::size_t r = 2; r <= values.rows.size(); ++r) {
            ++seen[data::cell_text(values.at(r, 2))];
        }
        return seen;
    }

    std::string console_tail() const
    {
        const std::string text = test::read_text(dir / "console.txt");
        return text.size() > 3000 ? text.substr(text.size() - 3000) : text;
    }
};

TEST(TeamProof, ThreePcsOverOverlappingListsApplyToEachNumberAtMostOnce)
{
    test::PgServer server;
    utils::Random random(2026);
    int waits = 0;
    int kills_done = 0;
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const std::string round_db = server.create_database("team_proof_" + std::to_string(round));
        std::vector<std::unique_ptr<Pc>> pcs;
        for (int place = 0; place < 3; ++place) {
            pcs.push_back(std::make_unique<Pc>(place, round_db));
        }
        std::array<std::unique_ptr<test::ChildProcess>, 3> running;
        std::array<bool, 3> finished{};
        std::array<int, 3> runs{};
        int kills = random.randint(1, 3);
        double next_kill = random.uniform(0.1, 1.5);
        const double server_stop_at = random.uniform(0.2, 1.0);
        bool server_stopped = false;
        bool server_restarted = false;
        const auto begun = Clock::now();
        for (int i = 0; i < 3; ++i) {
            running[static_cast<std::size_t>(i)] = pcs[static_cast<std::size_t>(i)]->start();
            ++runs[static_cast<std::size_t>(i)];
        }
        for (;;) {
            const double elapsed = std::chrono::duration<double>(Clock::now() - begun).count();
            ASSERT_LT(elapsed, 240.0) << pcs[0]->console_tail();
            if (!server_stopped && elapsed >= server_stop_at) {
                server.stop();
                server_stopped = true;
            } else if (server_stopped && !server_restarted && elapsed >= server_stop_at + 0.5) {
                server.start();
                server_restarted = true;
            }
            if (kills > 0 && elapsed >= next_kill && running[0]) {
                running[0]->kill();
                running[0].reset();
                --kills;
                ++kills_done;
                next_kill = elapsed + random.uniform(0.1, 1.0);
            }
            bool all_done = true;
            for (std::size_t i = 0; i < 3; ++i) {
                if (finished[i]) {
                    continue;
                }
                all_done = false;
                if (!running[i]) {
                    running[i] = pcs[i]->start();
                    ++runs[i];
                    continue;
                }
                if (const auto code = running[i]->exit_code()) {
                    running[i].reset();
                    finished[i] = *code == 0;
                    ASSERT_LT(runs[i], 20) << "PC " << i << " never finished\n" << pcs[i]->console_tail();
                }
            }
            if (all_done) {
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }

        std::map<std::string, int> applied;
        for (const auto& pc : pcs) {
            for (const auto& a : sim::wechat::load_journal(pc->dir / "logs" / "sim-journal.jsonl")) {
                ++applied[a.phone];
            }
        }
        for (const auto& [phone, times] : applied) {
            EXPECT_EQ(times, 1) << phone;
        }
        for (std::size_t i = 0; i < 3; ++i) {
            const auto seen = pcs[i]->ledger_rows();
            for (const auto& row : pcs[i]->rows) {
                EXPECT_EQ(seen.count(row.name) ? seen.at(row.name) : 0, 1) << "PC " << i << " " << row.name << "\n"
                                                                           << pcs[i]->console_tail();
            }
        }
        for (const auto& pc : pcs) {
            waits += test::read_text(pc->dir / "console.txt").find("连上后自动继续") != std::string::npos ? 1 : 0;
        }
        std::cout << "round " << round << ": " << applied.size() << " numbers applied to, runs " << runs[0] << "/"
                  << runs[1] << "/" << runs[2] << "\n";
        if (HasFailure()) {
            return;
        }
    }
    std::cout << kills_done << " kills; " << waits << " runners waited for the stopped server\n";
    // The server stop landed inside running batches, not only between them.
    EXPECT_GT(waits, 0);
}

TEST(TeamProof, OpenClaimsAreListedAndReleasedFromTheCommandLine)
{
    test::PgServer server;
    const std::string database = server.create_database("team_claims");
    test::TempDir home;
    data::Settings s;
    s.team_database = database;
    data::save(s, home / "config.json");
    auto dead_run = data::make_team_registry(database, "王'小明", "died");
    dead_run->claim("13900000001", "2026-12-16 09:00:00");
    dead_run->claim("13900000002", "2026-12-16 09:00:01");
    dead_run->record_outcome({"13900000002", "已发送申请", false}, "2026-12-16 09:00:02");

    const test::ScopedEnv env("NIVORA_HOME", utils::path_text(home.path()));
    const auto nivora = [&](const std::vector<std::string>& args) {
        const fs::path out = home / "out.txt";
        fs::remove(out);
        const int code = test::ChildProcess(NIVORA_EXE, args, out).wait();
        return std::make_pair(code, test::read_text(out));
    };
    const auto [listed, listing] = nivora({"--team-claims"});
    EXPECT_EQ(listed, 0);
    EXPECT_NE(listing.find("13900000001\t王'小明"), std::string::npos) << listing;
    EXPECT_EQ(listing.find("13900000002"), std::string::npos) << listing;
    EXPECT_EQ(listing.find(test::PgServer::PASSWORD), std::string::npos);

    const struct {
        const char* number;
        int code;
        const char* says;
    } cases[] = {
        {"13900000002", 1, "没有待确认的占用"},  // it has an outcome
        {"13900000001", 0, "已释放号码 13900000001"},
        {"13900000001", 1, "没有待确认的占用"},
    };
    for (const auto& c : cases) {
        const auto [code, text] = nivora({"--release-claim", c.number});
        EXPECT_EQ(code, c.code) << c.number << ": " << text;
        EXPECT_NE(text.find(c.says), std::string::npos) << text;
    }
    EXPECT_TRUE(
        data::make_team_registry(database, "李四", "next")->claim("13900000001", "2026-12-16 10:00:00").granted);
}

}  // namespace
