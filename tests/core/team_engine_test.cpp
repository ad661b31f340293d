// The engine over a shared registry: claims before searches, colleagues'
// numbers skipped, outcomes written, a lost registry waited out. The
// registry here is an in-memory stand-in; the PostgreSQL one has its own tests.
#include "engine_fixture.h"

#include "data/contact_registry.h"
#include "data/pending.h"

namespace nivora::core::test {
namespace {

using data::InputRecord;

struct TeamClaim {
    std::string member;
    std::string run;
    std::string day;
    std::optional<std::string> outcome;
    bool may_retry = false;
};

// The team's shared record, as the database keeps it.
struct FakeTeam {
    std::map<std::string, TeamClaim> claims;
    bool down = false;
    bool refuse = false;
    int taken = 0;
};

class FakeTeamRegistry final : public data::ContactRegistry {
public:
    FakeTeamRegistry(FakeTeam& team, std::string member, std::string run)
        : team_(team), member_(std::move(member)), run_(std::move(run))
    {
        reach();
    }
    bool shared() const override { return true; }
    data::ClaimResult claim(const std::string& number, const std::string& at) override
    {
        reach();
        auto it = team_.claims.find(number);
        const bool mine_again = it != team_.claims.end() && it->second.member == member_ &&
                                (it->second.may_retry || (it->second.run == run_ && !it->second.outcome));
        if (it == team_.claims.end() || mine_again) {
            team_.claims[number] = {member_, run_, at.substr(0, 10), std::nullopt, false};
            return {.granted = true};
        }
        const TeamClaim& c = it->second;
        return {.granted = false,
                .holder = data::ClaimHolder{c.member, c.day, c.member == member_, c.outcome.has_value()}};
    }
    void record_outcome(const data::ClaimOutcome& o, const std::string&) override
    {
        reach();
        auto& c = team_.claims.at(o.number);
        c.outcome = o.outcome;
        c.may_retry = o.may_retry;
    }
    void release_own(const std::string& number) override
    {
        reach();
        const auto it = team_.claims.find(number);
        if (it != team_.claims.end() && it->second.run == run_ && !it->second.outcome) {
            team_.claims.erase(it);
        }
    }
    void note_taken(const std::string&, const data::ClaimHolder&, const std::string&) override { ++team_.taken; }
    std::vector<data::OpenClaim> own_open_claims() override
    {
        std::vector<data::OpenClaim> open;
        for (const auto& [number, c] : team_.claims) {
            if (c.member == member_ && c.run != run_ && !c.outcome) {
                open.push_back({number, c.member, c.day});
            }
        }
        return open;
    }
    std::vector<data::OpenClaim> open_claims() override { return {}; }
    bool release(const std::string&) override { return false; }
    data::TeamTotals totals(const std::string&) override { return {}; }

private:
    void reach() const
    {
        if (team_.refuse) {
            throw data::RegistryRefused(
                "团队数据库的结构版本是 9，这个程序只认识到版本 2：请先把本机的 Nivora 升级到同事用的新版本");
        }
        if (team_.down) {
            throw data::RegistryUnavailable("团队数据库连不上（postgresql://nivora:***@db/team）：connection refused");
        }
    }
    FakeTeam& team_;
    std::string member_;
    std::string run_;
};

class TeamEngineTest : public EngineTest {
protected:
    FakeTeam team;
    std::string member = "王'小明";

    std::unique_ptr<Scheduler> make_team()
    {
        settings.team_database = "postgresql://nivora:secret@db/team";
        return make(false, [this](const data::Settings&, const std::string& run) {
            return std::make_unique<FakeTeamRegistry>(team, member, run);
        });
    }

    // Every search happens under a claim of this member.
    void require_claim_before_search()
    {
        wechat.on_search = [this](const std::string& number) {
            const auto it = team.claims.find(number);
            ASSERT_TRUE(it != team.claims.end() && it->second.member == member) << number << " searched unclaimed";
        };
    }
};

TEST_F(TeamEngineTest, AColleaguesNumberIsSkippedWithTheirNameAndOwnOutcomesAreWritten)
{
    team.claims["13800000002"] = {"李四", "their-run", "2025-03-13", "已发送申请", false};
    wechat.directory = {{"13800000001", "found"}, {"13800000002", "found"}, {"13800000003", "notfound"}};
    write_input({{.name = "张三", .phone = "13800000001"},
                 {.name = "客户乙", .phone = "13800000002"},
                 {.name = "王五", .phone = "13800000003"}});
    require_claim_before_search();
    auto s = make_team();
    run(*s);

    ASSERT_EQ(wechat.journal.size(), 1u);
    EXPECT_EQ(wechat.journal[0].phone, "13800000001");
    const auto rows = ledger();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1][5], "跳过-重复");
    EXPECT_EQ(rows[1][6], "同事李四已于2025-03-13添加");
    EXPECT_EQ(team.taken, 1);
    EXPECT_EQ(team.claims.at("13800000001").outcome, "已发送申请");
    EXPECT_FALSE(team.claims.at("13800000001").may_retry);
    // Nothing went out to a number WeChat could not find: it may be tried again.
    EXPECT_EQ(team.claims.at("13800000003").outcome, "失败-搜索不到");
    EXPECT_TRUE(team.claims.at("13800000003").may_retry);
    EXPECT_EQ(team.claims.at("13800000002").member, "李四");
}

TEST_F(TeamEngineTest, ARegistryLostMidBatchIsWaitedOutAndNothingIsSentUnclaimed)
{
    wechat.directory = {{"13800000001", "found"}, {"13800000002", "found"}, {"13800000003", "found"}};
    write_input({{.name = "张三", .phone = "13800000001"},
                 {.name = "李四", .phone = "13800000002"},
                 {.name = "王五", .phone = "13800000003"}});
    require_claim_before_search();
    // The server goes away right after the first application and is back a minute later.
    wechat.on_sent = [this](const std::string& number) {
        if (number == "13800000001") {
            team.down = true;
            clock.after(60, [this] { team.down = false; });
        }
    };
    auto s = make_team();
    const auto events = run(*s);

    ASSERT_EQ(wechat.journal.size(), 3u);
    EXPECT_EQ(ledger().size(), 3u);
    EXPECT_EQ(detail::find_event<Paused>(events), nullptr);
    EXPECT_TRUE(std::any_of(log_lines.begin(), log_lines.end(), [](const std::string& l) {
        return l.find("已暂停，连上后自动继续") != std::string::npos && l.find("secret") == std::string::npos;
    }));
    EXPECT_TRUE(logged("团队数据库恢复连接，继续运行"));
    // The outcome that could not be written while it was away was written after.
    for (const auto& [number, claim] : team.claims) {
        EXPECT_EQ(claim.outcome, "已发送申请") << number;
    }
}

TEST_F(TeamEngineTest, ARegistryThatRefusesEndsTheBatchBeforeAnySend)
{
    team.refuse = true;
    wechat.directory = {{"13800000001", "found"}};
    write_input({{.name = "张三", .phone = "13800000001"}});
    auto s = make_team();
    const auto events = run(*s);

    EXPECT_TRUE(wechat.journal.empty());
    EXPECT_TRUE(wechat.searched.empty());
    const Paused* paused = detail::find_event<Paused>(events);
    ASSERT_NE(paused, nullptr);
    EXPECT_EQ(paused->reason.cause, PauseCause::TEAM_DATABASE);
    EXPECT_NE(paused->reason.message.find("请先把本机的 Nivora 升级"), std::string::npos);
    EXPECT_EQ(data::read_input_rows(input()).size(), 1u);
}

TEST_F(TeamEngineTest, AStopBeforeTheRowIsRecordedGivesItsClaimBack)
{
    wechat.directory = {{"13800000001", "found"}, {"13800000002", "found"}};
    write_input({{.name = "张三", .phone = "13800000001"}, {.name = "李四", .phone = "13800000002"}});
    auto s = make_team();
    Scheduler* scheduler = s.get();
    // A stop during the second row's search: nothing of it was sent.
    wechat.on_search = [&](const std::string& number) {
        if (number == "13800000002") {
            scheduler->stop();
            throw wechat::Interrupted();
        }
    };
    run(*s);

    ASSERT_EQ(wechat.journal.size(), 1u);
    EXPECT_EQ(team.claims.count("13800000001"), 1u);
    EXPECT_EQ(team.claims.count("13800000002"), 0u);
}

TEST_F(TeamEngineTest, ClaimsLeftOpenByACrashTakeTheLedgersOutcomeOrStayHeld)
{
    // A run died right after confirming 13800000001, and while searching 13800000002.
    team.claims["13800000001"] = {member, "crashed", "2025-03-14", std::nullopt, false};
    team.claims["13800000002"] = {member, "crashed", "2025-03-14", std::nullopt, false};
    data::save_inflight(data() / data::INFLIGHT_NAME,
                        {{"", "张三", "13800000001", "", ""}, "13800000001", "2025-03-14 08:59:00"});
    wechat.directory = {{"13800000001", "found"}, {"13800000002", "found"}};
    write_input({{.name = "张三", .phone = "13800000001"}, {.name = "李四", .phone = "13800000002"}});
    auto s = make_team();
    run(*s);

    EXPECT_TRUE(wechat.journal.empty());
    EXPECT_EQ(team.claims.at("13800000001").outcome, "失败-其他");
    EXPECT_FALSE(team.claims.at("13800000001").may_retry);
    // Nothing tells whether the second went out: it stays held for a person to release.
    EXPECT_EQ(team.claims.at("13800000002").outcome, std::nullopt);
    const auto rows = ledger();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1][1], "李四");
    EXPECT_EQ(rows[1][5], "跳过-重复");
    EXPECT_NE(rows[1][6].find("可能已发送"), std::string::npos) << rows[1][6];
}

}  // namespace
}  // namespace nivora::core::test
