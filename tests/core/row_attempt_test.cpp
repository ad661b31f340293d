// One row's attempt against a scripted WeChat, without a batch around it.
#include "engine_fixture.h"

#include "core/batch_checkpoint.h"
#include "core/batch_ledgers.h"
#include "core/claim_book.h"
#include "core/pause_gate.h"
#include "core/row_attempt.h"
#include "core/row_book.h"

namespace nivora::core::test {
namespace {

class RowAttemptTest : public EngineTest {
protected:
    RunControls controls{settings};
    Reporter reporter{queue, [this](const std::string& l) { log_lines.push_back(l); }};
    BatchCheckpoint checkpoint{data() / "checkpoint.json", clock, reporter};
    utils::Random random{7};
    PauseGate gate{controls, reporter, checkpoint, clock, random, desktop};
    SchedulerDeps deps{desktop, nullptr, clock};
    BatchLedgers ledgers{deps, controls, reporter, gate};
    ClaimBook claims{reporter, gate, clock, random, data::open_contact_registry};
    RowBook book{ledgers, claims, controls, reporter, checkpoint, clock};
    RowServices services{wechat,
                         reporter,
                         clock,
                         book,
                         claims,
                         [this] { return wechat.open_add_friend(std::nullopt); },
                         data() / "inflight.json"};

    void SetUp() override
    {
        EngineTest::SetUp();
        claims.connect(settings);
    }

    static Row row_of(const Contact& contact)
    {
        Row row{contact};
        row.index = 1;
        return row;
    }

    // The last verify text the status panel was given.
    std::string last_verify()
    {
        std::string text;
        for (const auto& e : queue.drain()) {
            if (const auto* st = std::get_if<StatusUpdate>(&e); st && st->verify) {
                text = *st->verify;
            }
        }
        return text;
    }
};

TEST_F(RowAttemptTest, AMainNumberNotFoundGoesOnToTheOtherNumberAndSendsThere)
{
    wechat.directory = {{"13900000002", "found"}};
    Row row = row_of({.name = "张三", .phone = "13800000001", .other_phones = "13900000002"});
    const std::string note = RowAttempt(services, settings, row, 1, "").run(std::nullopt);

    EXPECT_EQ(note, "已发送申请");
    EXPECT_EQ(row.state, Status::SUCCESS_SENT);
    EXPECT_EQ(row.used_phone, "13900000002");
    EXPECT_EQ(row.fail_reason, "");
    EXPECT_EQ(wechat.searched, (std::vector<std::string>{"13800000001", "13900000002"}));
    ASSERT_EQ(wechat.journal.size(), 1u);
    EXPECT_EQ(wechat.journal[0].phone, "13900000002");
    EXPECT_EQ(last_verify(), "已发送：其他号 13900000002\n已试：主号 13800000001 搜不到");
    EXPECT_EQ(book.today().sent, 1);
    // The attempt decides; the ledger is its caller's business.
    EXPECT_FALSE(fs::exists(output()));
}

TEST_F(RowAttemptTest, APausedAttemptGoesOnFromTheNumberItWasTryingAndKeepsTheEarlierOnesUsed)
{
    wechat.directory = {{"13900000003", "found"}};
    Row row = row_of({.name = "张三", .phone = "13800000001", .other_phones = "13900000002、13900000003"});
    wechat.on_search = [](const std::string& phone) {
        if (phone == "13900000002") {
            throw wechat::PausedByUser();
        }
    };
    RowAttempt paused(services, settings, row, 1, "");
    EXPECT_THROW(paused.run(std::nullopt), wechat::PausedByUser);
    const auto resume = paused.resume_point();
    ASSERT_TRUE(resume.has_value());
    EXPECT_EQ(resume->number, "13900000002");
    EXPECT_EQ(row.state, Status::PENDING);

    // Continue: the row's numbers are given back and the row goes on where it stopped.
    book.give_back_row_numbers();
    wechat.on_search = nullptr;
    RowAttempt(services, settings, row, 1, "").run(resume);
    EXPECT_EQ(wechat.searched, (std::vector<std::string>{"13800000001", "13900000002", "13900000003"}));
    EXPECT_TRUE(logged("第 1 条：继续后从第 2 个号码接着试（共 3 个，前面 1 个暂停前已试过）"));
    EXPECT_EQ(row.state, Status::SUCCESS_SENT);
    EXPECT_EQ(row.used_phone, "13900000003");
    // The main number was searched before the pause: no later row searches it.
    const NumberPlan later = book.plan_numbers(validate::plan_phones("13800000001", ""), settings);
    EXPECT_TRUE(later.candidates.empty());
}

}  // namespace
}  // namespace nivora::core::test
