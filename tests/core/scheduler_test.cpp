#include "engine_fixture.h"

#include "data/ledger.h"
#include "data/pending.h"
#include "utils/atomic_file.h"

#include <algorithm>

namespace nivora::core::test {
namespace {

using data::InputRecord;

TEST_F(EngineTest, ABatchRecordsEveryRowOnceAndEmptiesTheInputTable)
{
    wechat.directory = {{"13800000001", "found"}, {"13800000002", "already"}};
    write_input({{.company = "甲公司", .name = "张三", .phone = "13800000001"},
                 {.name = "李四", .phone = "13800000002"},
                 {.name = "王五", .phone = "13800000003"},
                 {.name = "赵六", .phone = "010-88886666"},
                 {.name = "空号"}});
    auto s = make();
    const auto events = run(*s);

    ASSERT_EQ(wechat.journal.size(), 1u);
    EXPECT_EQ(wechat.journal[0].phone, "13800000001");
    EXPECT_EQ(wechat.journal[0].tag, "客户");
    EXPECT_EQ(wechat.journal[0].remark, "客户张三13800000001甲公司20250314");

    const auto rows = ledger();
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0][5], "已发送申请");
    EXPECT_EQ(rows[0][7], "13800000001");
    EXPECT_EQ(rows[1][5], "已是好友");
    EXPECT_EQ(rows[2][5], "失败-搜索不到");
    EXPECT_EQ(rows[2][6], "无法找到该用户");
    EXPECT_EQ(rows[3][5], "失败-号码异常");
    EXPECT_EQ(rows[4][5], "跳过-电话为空");
    EXPECT_EQ(data::read_failed_rows(failed()).size(), 3u);

    const Finished* finished = detail::find_event<Finished>(events);
    ASSERT_NE(finished, nullptr);
    EXPECT_EQ(finished->end, BatchEnd::ALL_DONE);
    EXPECT_EQ(finished->total, 5);
    EXPECT_EQ(finished->today, (DailyCount{.success = 2, .sent = 1}));
    const RoundSummary* summary = detail::find_event<RoundSummary>(events);
    ASSERT_NE(summary, nullptr);
    EXPECT_EQ(*summary, (RoundSummary{.sent = 1, .friends = 1, .not_found = 1, .bad_number = 1, .skipped = 1}));
    EXPECT_TRUE(data::read_input_rows(input()).empty());
    EXPECT_EQ(load(data() / "checkpoint.json")->status, BatchStatus::FINISHED);
    EXPECT_EQ(wechat.notes, std::vector<std::string>{"今日第 1 条 | 张三 | 甲公司 | 13800000001"});
    EXPECT_EQ(detail::find_event<RetryOffer>(events), nullptr);
}

TEST_F(EngineTest, BothTablesEmptyEndsWithoutTouchingTheCheckpoint)
{
    auto s = make();
    const auto events = run(*s);
    const Finished* finished = detail::find_event<Finished>(events);
    ASSERT_NE(finished, nullptr);
    EXPECT_EQ(finished->end, BatchEnd::NOTHING_TO_DO);
    EXPECT_FALSE(fs::exists(data() / "checkpoint.json"));
}

TEST_F(EngineTest, EmptyTablesAreToldBeforeWeChatIsChecked)
{
    wechat.self_check_ok = false;
    auto s = make();
    const auto events = run(*s);
    ASSERT_NE(detail::find_event<Finished>(events), nullptr);
    EXPECT_EQ(detail::find_event<Paused>(events), nullptr) << "no pause for a WeChat that was never needed";
    std::string action;
    for (const auto& e : events) {
        if (const auto* st = std::get_if<StatusUpdate>(&e); st && st->action) {
            if (const auto* words = std::get_if<std::string>(&*st->action)) {
                action = *words;
            }
        }
    }
    EXPECT_EQ(action, "输入表里没有数据");
}

TEST_F(EngineTest, OtherNumbersAreTriedAfterTheMainOne)
{
    wechat.directory = {{"13900000002", "found"}};
    write_input({{.name = "张三", .phone = "13800000001", .other_phones = "13900000002"}});
    auto s = make();
    run(*s);
    EXPECT_EQ(wechat.searched, (std::vector<std::string>{"13800000001", "13900000002"}));
    const auto rows = ledger();
    EXPECT_EQ(rows[0][5], "已发送申请");
    EXPECT_EQ(rows[0][6], "");
    EXPECT_EQ(rows[0][7], "13900000002");
}

TEST_F(EngineTest, TheResultLineNeverStandsBesideASearchUnderWay)
{
    wechat.directory = {{"13900000002", "found"}};
    write_input({{.name = "张三", .phone = "13800000001", .other_phones = "13900000002"}});
    auto s = make();
    std::string action;
    std::string result;
    int searches = 0;
    for (const Event& e : run(*s)) {
        const auto* update = std::get_if<StatusUpdate>(&e);
        if (update == nullptr) {
            continue;
        }
        if (update->action) {
            action = std::get<std::string>(*update->action);
        }
        if (update->result) {
            result = *update->result;
        }
        if (action == "搜索中") {
            ++searches;
            EXPECT_EQ(result, "—") << "a search under way beside the result of the number before";
        }
        if (result == "找到用户") {
            EXPECT_NE(action, "搜索中");
        }
    }
    EXPECT_GE(searches, 2);
}

TEST_F(EngineTest, AFormThatWillNotFillFailsWithTheCountOfNumbersTried)
{
    wechat.directory = {{"13900000002", "found"}};
    wechat.form_failures = 2;
    write_input({{.name = "张三", .phone = "13800000001", .other_phones = "13900000002"}});
    auto s = make();
    const auto events = run(*s);
    EXPECT_TRUE(wechat.journal.empty());
    const auto rows = ledger();
    EXPECT_EQ(rows[0][5], "失败-其他");
    EXPECT_EQ(rows[0][6], "「备注」没填对，已取消，未发送（已试 2 个号码）");
    const RetryOffer* offer = detail::find_event<RetryOffer>(events);
    ASSERT_NE(offer, nullptr);
    EXPECT_EQ(offer->count, 1);
    EXPECT_EQ(s->pop_retryable().size(), 1u);
}

TEST_F(EngineTest, ARowThatMayHaveBeenSentIsLeftOutOfTheRetryAndNamed)
{
    wechat.directory = {{"13800000001", "found"}, {"13800000002", "found"}};
    wechat.form_failures = 2;
    wechat.on_sent = [](const std::string& phone) {
        if (phone == "13800000002") {
            throw wechat::RiskControl("操作过于频繁，请稍后再试", true);
        }
    };
    // The prompt comes on the last row, so the batch still ends all done.
    write_input({{.name = "张三", .phone = "13800000001"}, {.name = "李四", .phone = "13800000002"}});
    auto s = make();
    const auto events = run(*s);
    ASSERT_EQ(ledger().size(), 2u);
    EXPECT_EQ(ledger()[1][6], "微信提示操作频繁，可能已发送，请人工确认");
    const RetryOffer* offer = detail::find_event<RetryOffer>(events);
    ASSERT_NE(offer, nullptr);
    EXPECT_EQ(offer->count, 1);
    EXPECT_EQ(offer->held_back, std::vector<std::string>{"李四"});
    // Read back, the ledger says the same of each row.
    const auto recorded = data::read_output_rows(output());
    EXPECT_FALSE(recorded[0].maybe_sent);
    EXPECT_TRUE(recorded[1].maybe_sent);
    const auto retry = s->pop_retryable();
    ASSERT_EQ(retry.size(), 1u);
    EXPECT_EQ(retry[0].name, "张三");
}

TEST_F(EngineTest, NumbersAppliedToInEarlierBatchesAreSkippedWithTheirDay)
{
    wechat.directory = {{"13800000001", "found"}, {"13800000002", "found"}, {"13800000003", "found"}};
    write_input({{.name = "李四", .phone = "13800000002"}});
    run(*make());
    // That batch's records have since been archived into the history.
    fs::create_directories(data() / u8"历史数据");
    fs::rename(output(), data() / u8"历史数据" / u8"输出历史_202503.xlsx");
    write_input({{.name = "张三", .phone = "13800000001"}});
    run(*make());
    ASSERT_EQ(wechat.journal.size(), 2u);

    // The same contacts again, one under another name, and a new one.
    write_input({{.name = "张三", .phone = "13800000001"},
                 {.name = "李四（新）", .phone = "13800000002"},
                 {.name = "王五", .phone = "13800000003"}});
    run(*make());
    EXPECT_EQ(wechat.sent_to("13800000001"), 1);
    EXPECT_EQ(wechat.sent_to("13800000002"), 1);
    EXPECT_EQ(wechat.sent_to("13800000003"), 1);
    const auto rows = ledger();
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[1][5], "跳过-重复");
    EXPECT_EQ(rows[1][6], "号码重复：本机 2025-03-14 已申请过，不再重复发送");
    EXPECT_EQ(rows[2][5], "跳过-重复");
    EXPECT_EQ(rows[3][5], "已发送申请");

    // Allowed again after a day, the next day.
    settings.reapply_after_days = 1;
    clock.sleep(std::chrono::hours(25));
    write_input({{.name = "张三再来", .phone = "13800000001"}});
    run(*make());
    EXPECT_EQ(wechat.sent_to("13800000001"), 2);
}

TEST_F(EngineTest, RepeatedRowsAndUsedNumbersAreNotSearchedAgain)
{
    wechat.directory = {{"13800000001", "found"}};
    write_input({{.name = "张三", .phone = "13800000001"},
                 {.name = "张三", .phone = "13800000001"},
                 {.name = "李四", .phone = "13800000001"}});
    auto s = make();
    run(*s);
    EXPECT_EQ(wechat.sent_to("13800000001"), 1);
    const auto rows = ledger();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1][5], "跳过-重复");
    EXPECT_EQ(rows[1][6], "号码重复：本轮前面那条已处理过");
    EXPECT_EQ(rows[2][5], "跳过-重复");
    EXPECT_EQ(rows[2][6], "号码重复：之前已申请过或已是好友，无需再处理");
    // A repeat has its record already; it does not belong among the not-added rows.
    EXPECT_TRUE(data::read_failed_rows(failed()).empty());
}

TEST_F(EngineTest, ARepeatedNumbersReasonSaysWhatBecameOfItEarlier)
{
    wechat.directory = {{"13800000002", "found"}, {"13800000004", "found"}, {"13800000005", "already"}};
    write_input({{.name = "张三", .phone = "13800000001"},
                 {.name = "李四", .phone = "13800000002"},
                 {.name = "赵六", .phone = "13800000003", .other_phones = "13800000004"},
                 {.name = "周九", .phone = "13800000005"},
                 {.name = "王五", .phone = "13800000001"},
                 {.name = "钱七", .phone = "13800000002"},
                 {.name = "孙八", .phone = "13800000003"},
                 {.name = "吴十", .phone = "13800000005"}});
    run(*make());
    EXPECT_EQ(wechat.searched.size(), 5u);
    const auto rows = ledger();
    ASSERT_EQ(rows.size(), 8u);
    const std::string reasons[] = {
        "号码重复：本轮前面已搜索过这个号码（搜不到），不再重复搜索",
        "号码重复：之前已申请过或已是好友，无需再处理",
        // Tried before the number that was sent: what became of it is not kept.
        "号码重复：本轮前面已试过这个号码（未成功），不再重复搜索",
        "号码重复：之前已申请过或已是好友，无需再处理",
    };
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(rows[4 + i][5], "跳过-重复") << rows[4 + i][1];
        EXPECT_EQ(rows[4 + i][6], reasons[i]) << rows[4 + i][1];
    }
}

// The ledger's rows without their processing time.
std::vector<std::array<std::string, 8>> outcomes(const std::vector<std::array<std::string, 9>>& rows)
{
    std::vector<std::array<std::string, 8>> out;
    for (const auto& r : rows) {
        std::array<std::string, 8> o;
        std::copy(r.begin(), r.begin() + 8, o.begin());
        out.push_back(o);
    }
    return out;
}

TEST_F(EngineTest, ABatchClosedAtAnySearchAndStartedAgainDecidesEveryRowAsAnUninterruptedOne)
{
    wechat.directory = {
        {"13800000002", "found"}, {"13800000004", "found"}, {"13800000005", "already"}, {"13800000007", "found"}};
    const std::vector<InputRecord> temp_table = {{.name = "急", .phone = "13800000008"}};
    const std::vector<InputRecord> table = {
        {.name = "张三", .phone = "13800000001"},
        {.name = "李四", .phone = "13800000002"},
        {.name = "王五", .phone = "13800000001"},
        {.name = "赵六", .phone = "13800000003", .other_phones = "13800000004"},
        {.name = "钱七", .phone = "13800000002"},
        {.name = "孙八", .phone = "13800000003"},
        {.name = "张三", .phone = "13800000001"},
        {.name = "周九", .phone = "13800000005"},
        {.name = "吴十", .phone = "13800000005", .other_phones = "13800000006"},
        {.name = "郑一", .phone = "13800000006、13800000007"},
        {.name = "冯二", .phone = "13800000008"},
        {.name = "急", .phone = "13800000008"},
    };
    const auto start_over = [&] {
        for (const fs::path& p : {output(), failed(), data() / "checkpoint.json"}) {
            fs::remove(p);
        }
        write_input(table);
        write_temp(temp_table);
        wechat.journal.clear();
        wechat.searched.clear();
    };
    start_over();
    run(*make());
    const auto straight = outcomes(ledger());
    ASSERT_EQ(straight.size(), table.size());
    EXPECT_EQ(straight[3][6], "号码重复：本轮前面已搜索过这个号码（搜不到），不再重复搜索");
    EXPECT_EQ(straight[7][6], "号码重复：本轮前面那条已处理过");
    EXPECT_EQ(straight[11][6], "号码重复：本轮前面已搜索过这个号码（搜不到），不再重复搜索");
    const std::size_t searches = wechat.searched.size();
    std::vector<std::string> sent;
    for (const Sent& s : wechat.journal) {
        sent.push_back(s.phone);
    }

    // The program is closed in the middle of each search in turn, the row
    // under way cut short, and started again.
    for (std::size_t stop_at = 1; stop_at <= searches; ++stop_at) {
        start_over();
        auto first = make();
        std::size_t n = 0;
        wechat.on_search = [&](const std::string&) {
            if (++n == stop_at) {
                first->stop();
                throw wechat::Interrupted();
            }
        };
        run(*first);
        wechat.on_search = nullptr;
        run(*make());
        EXPECT_EQ(outcomes(ledger()), straight) << "closed at search " << stop_at;
        std::vector<std::string> sent_again;
        for (const Sent& s : wechat.journal) {
            sent_again.push_back(s.phone);
        }
        EXPECT_EQ(sent_again, sent) << "closed at search " << stop_at;
    }
}

TEST_F(EngineTest, AnInputRowDoneFromTheTemporaryTableSaysSoOnItsLineAndAtTheEnd)
{
    wechat.directory = {{"13800000001", "found"}, {"13800000002", "found"}};
    write_temp({{.name = "急", .phone = "13800000002"}});
    write_input({{.name = "张三", .phone = "13800000001"}, {.name = "急", .phone = "13800000002"}});
    const auto events = run(*make());
    EXPECT_EQ(ledger().size(), 2u) << "the contact is recorded once";
    bool row_line = false;
    std::optional<std::string> last_result;
    for (const auto& e : events) {
        if (const auto* st = std::get_if<StatusUpdate>(&e)) {
            if (st->progress == "第 2 / 2 条" && st->current == "急") {
                row_line = st->result == "和临时表里的联系人相同，已在那边处理";
            }
            if (st->result) {
                last_result = st->result;
            }
        }
    }
    EXPECT_TRUE(row_line);
    EXPECT_EQ(last_result, "1 行和临时表里的联系人相同，已在那边处理");
    const Finished* finished = detail::find_event<Finished>(events);
    ASSERT_NE(finished, nullptr);
    EXPECT_EQ(finished->end, BatchEnd::ALL_DONE);
}

TEST_F(EngineTest, ALockedOutputLedgerPausesAndTheRowIsSavedOnceAfterContinue)
{
    wechat.directory = {{"13800000001", "found"}, {"13800000002", "found"}};
    write_input({{.name = "张三", .phone = "13800000001"}, {.name = "李四", .phone = "13800000002"}});
    auto s = make();
    wechat.on_sent = [&](const std::string& phone) {
        if (phone == "13800000001") {
            saver.hold(output());
            clock.after(30, [&] {
                saver.release(output());
                s->resume();
            });
        }
    };
    const auto events = run(*s);
    EXPECT_EQ(wechat.sent_to("13800000001"), 1);
    EXPECT_EQ(wechat.sent_to("13800000002"), 1);
    const auto rows = ledger();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][1], "张三");
    EXPECT_EQ(rows[0][8], "2025-03-14 09:00:00") << "the time of the append, not of the late save";
    const Paused* paused = detail::find_event<Paused>(events);
    ASSERT_NE(paused, nullptr);
    EXPECT_EQ(paused->reason,
              (PauseReason{PauseCause::SAVE_FAILED, "保存失败：" + utils::path_text(output()) +
                                                        "（请先关闭这个 Excel）。处理好后点「继续」重试"}));
    EXPECT_FALSE(s->save_failed());
}

TEST_F(EngineTest, AStopDuringTheSavePauseKeepsTheCheckpointOnTheRowAndSendsNothingTwice)
{
    wechat.directory = {{"13800000001", "found"}, {"13800000002", "found"}};
    write_input({{.name = "张三", .phone = "13800000001"}, {.name = "李四", .phone = "13800000002"}});
    auto s = make();
    wechat.on_sent = [&](const std::string&) {
        saver.hold(output());
        clock.after(10, [&] { s->stop(); });
    };
    run(*s);
    saver.release(output());
    EXPECT_EQ(load(data() / "checkpoint.json")->current_index, 1);
    EXPECT_TRUE(ledger().empty());

    // Excel closed, Start again: the row is not applied to again.
    wechat.on_sent = nullptr;
    auto again = make();
    run(*again);
    EXPECT_EQ(wechat.sent_to("13800000001"), 1) << "the first number was not used again";
    const auto rows = ledger();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][1], "张三");
    EXPECT_EQ(rows[0][5], "已发送申请");
    EXPECT_EQ(rows[1][1], "李四");
    EXPECT_FALSE(fs::exists(data() / "pending_rows.json"));
}

TEST_F(EngineTest, ARiskPromptAfterTheSendRecordsTheRowAndEndsPaused)
{
    wechat.directory = {{"13800000001", "found"}, {"13800000002", "found"}, {"13800000003", "found"}};
    write_input({{.name = "张三", .phone = "13800000001"},
                 {.name = "李四", .phone = "13800000002"},
                 {.name = "王五", .phone = "13800000003"}});
    wechat.on_sent = [](const std::string& phone) {
        if (phone == "13800000002") {
            throw wechat::RiskControl("操作过于频繁，请稍后再试", true);
        }
    };
    auto s = make();
    const auto events = run(*s);
    const auto rows = ledger();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1][5], "失败-其他");
    EXPECT_EQ(rows[1][6], "微信提示操作频繁，可能已发送，请人工确认");
    EXPECT_EQ(load(data() / "checkpoint.json")->current_index, 3);
    EXPECT_EQ(detail::find_event<Finished>(events)->end, BatchEnd::PAUSED);
    EXPECT_EQ(s->pause_reason(),
              (PauseReason{PauseCause::RISK,
                           "微信提示「操作过于频繁，请稍后再试」，已暂停。请先在微信里确认账号状态，再点「继续」"}));

    // Resumed: the number that may have gone out is never applied to again,
    // even by another row that holds it.
    wechat.on_sent = nullptr;
    write_input({{.name = "张三", .phone = "13800000001"},
                 {.name = "李四", .phone = "13800000002"},
                 {.name = "王五", .phone = "13800000003"},
                 {.name = "李四二", .phone = "13800000002"}});
    auto again = make();
    run(*again);
    EXPECT_EQ(wechat.sent_to("13800000002"), 1);
    EXPECT_EQ(wechat.sent_to("13800000003"), 1);
}

TEST_F(EngineTest, ARiskPromptBeforeTheSendRecordsNothing)
{
    wechat.directory = {{"13800000001", "found"}, {"13800000002", "found"}};
    write_input({{.name = "张三", .phone = "13800000001"}, {.name = "李四", .phone = "13800000002"}});
    wechat.on_search = [](const std::string& phone) {
        if (phone == "13800000002") {
            throw wechat::RiskControl("操作过于频繁");
        }
    };
    auto s = make();
    run(*s);
    EXPECT_EQ(ledger().size(), 1u);
    EXPECT_EQ(load(data() / "checkpoint.json")->current_index, 2);
    EXPECT_EQ(load(data() / "checkpoint.json")->status, BatchStatus::PAUSED);
}

TEST_F(EngineTest, APauseDuringTheSecondNumberResumesAtThatNumber)
{
    wechat.directory = {{"13900000003", "found"}};
    write_input({{.name = "张三", .phone = "13800000001", .other_phones = "13900000002、13900000003"}});
    auto s = make();
    bool paused_once = false;
    wechat.on_search = [&](const std::string& phone) {
        if (phone == "13900000002" && !paused_once) {
            paused_once = true;
            clock.after(60, [&] { s->resume(); });
            throw wechat::PausedByUser();
        }
    };
    const auto events = run(*s);
    EXPECT_EQ(wechat.searched, (std::vector<std::string>{"13800000001", "13900000002", "13900000003"}));
    EXPECT_TRUE(logged("第 1 条：继续后从第 2 个号码接着试（共 3 个，前面 1 个暂停前已试过）"));
    EXPECT_NE(detail::find_event<Resumed>(events), nullptr);
    EXPECT_EQ(ledger()[0][7], "13900000003");
}

TEST_F(EngineTest, TemporaryRowsGoFirstAndAreNotDoneTwice)
{
    wechat.directory = {{"13800000001", "found"}, {"13800000002", "found"}};
    write_temp({{.name = "急", .phone = "13800000002"}, {.name = "急", .phone = "13800000002"}});
    write_input({{.name = "张三", .phone = "13800000001"}, {.name = "急", .phone = "13800000002"}});
    auto s = make();
    const auto events = run(*s);
    EXPECT_EQ(wechat.searched, (std::vector<std::string>{"13800000002", "13800000001"}));
    EXPECT_TRUE(data::read_input_rows(temp()).empty());
    const TempDone* done = detail::find_event<TempDone>(events);
    ASSERT_NE(done, nullptr);
    EXPECT_EQ(done->total, 1);
    EXPECT_TRUE(logged("第 2 条在台账里已有记录，跳过不重复处理"));
    EXPECT_EQ(ledger().size(), 2u);
}

TEST_F(EngineTest, RowsAddedToTheTemporaryTableDuringAPauseComeNext)
{
    wechat.directory = {{"13800000001", "found"}, {"13800000002", "found"}, {"13800000009", "found"}};
    write_input({{.name = "张三", .phone = "13800000001"}, {.name = "李四", .phone = "13800000002"}});
    auto s = make();
    wechat.on_sent = [&](const std::string& phone) {
        if (phone == "13800000001") {
            s->pause();
            clock.after(20, [&] {
                write_temp({{.name = "急", .phone = "13800000009"}});
                s->resume();
            });
        }
    };
    run(*s);
    EXPECT_EQ(wechat.searched, (std::vector<std::string>{"13800000001", "13800000009", "13800000002"}));
}

TEST_F(EngineTest, TheDailyLimitStopsAfterTheRowThatReachesIt)
{
    settings.daily_limit = 1;
    wechat.directory = {{"13800000001", "found"}, {"13800000002", "found"}};
    write_input({{.name = "张三", .phone = "13800000001"}, {.name = "李四", .phone = "13800000002"}});
    auto s = make();
    auto events = run(*s);
    EXPECT_EQ(wechat.journal.size(), 1u);
    EXPECT_TRUE(wechat.notes.empty()) << "the row that reaches the limit gets no progress message";
    EXPECT_EQ(detail::find_event<Finished>(events)->end, BatchEnd::DAILY_LIMIT);
    EXPECT_EQ(load(data() / "checkpoint.json")->status, BatchStatus::PAUSED);

    EXPECT_EQ(*detail::find_event<RoundSummary>(events), RoundSummary{.sent = 1});

    // Same day, Start again: nothing more is sent.
    auto again = make();
    events = run(*again);
    EXPECT_EQ(wechat.journal.size(), 1u);
    EXPECT_TRUE(logged("今日已发送 1 条申请，达到上限 1 条，不再发送"));
    EXPECT_EQ(detail::find_event<Finished>(events)->end, BatchEnd::AT_LIMIT_AT_START);
    EXPECT_EQ(detail::find_event<RoundSummary>(events), nullptr) << "nothing ran";

    // A higher limit: the batch goes on, and its summary counts its rows of both runs.
    settings.daily_limit = 5;
    auto third = make();
    events = run(*third);
    EXPECT_EQ(wechat.journal.size(), 2u);
    EXPECT_EQ(detail::find_event<Finished>(events)->end, BatchEnd::ALL_DONE);
    EXPECT_EQ(*detail::find_event<RoundSummary>(events), RoundSummary{.sent = 2});
}

TEST_F(EngineTest, AHeldTableStopsTheBatchBeforeAnything)
{
    write_input({{.name = "张三", .phone = "13800000001"}});
    desktop.hold_file_open(utils::path_text(input()), true);
    auto s = make();
    const auto events = run(*s);
    EXPECT_TRUE(wechat.searched.empty());
    const Paused* paused = detail::find_event<Paused>(events);
    ASSERT_NE(paused, nullptr);
    EXPECT_EQ(
        paused->reason,
        (PauseReason{PauseCause::SAVE_FAILED,
                     "这些数据表正被别的程序打开着：输入数据.xlsx。请先在 Excel / WPS 里关掉它们，再点「开始」"}));
    EXPECT_TRUE(s->save_failed());
    EXPECT_FALSE(fs::exists(data() / "checkpoint.json"));
}

TEST_F(EngineTest, AFullDiskEndsPausedWithItsOwnAdviceSaidOnce)
{
    if (!fs::exists("/dev/full")) {
        GTEST_SKIP() << "needs /dev/full";
    }
    write_input({{.name = "张三", .phone = "13800000001"}});
    data::ensure_result_files(data());
    // Every save of the output ledger lands on a device that is always full.
    fs::create_symlink("/dev/full", utils::tmp_path_for(output()));
    auto s = make();
    const auto events = run(*s);
    EXPECT_TRUE(wechat.journal.empty());
    const Paused* paused = detail::find_event<Paused>(events);
    ASSERT_NE(paused, nullptr);
    const std::string message = "保存失败：" + utils::path_text(output()) + "（磁盘空间不足：请先清理磁盘，腾出空间）";
    EXPECT_EQ(paused->reason, (PauseReason{PauseCause::SAVE_FAILED, message}));
    EXPECT_TRUE(s->save_failed());
    for (const std::string& line : log_lines) {
        EXPECT_FALSE(line.find("保存失败：保存失败") != std::string::npos) << line;
        EXPECT_FALSE(line.find("Excel") != std::string::npos) << line;
    }
    EXPECT_TRUE(logged(message));
}

TEST_F(EngineTest, AnInputTableWithoutHeaderSendsToItsFirstContactToo)
{
    wechat.directory = {{"13800000001", "found"}, {"13800000002", "found"}};
    xlsx::Workbook book = xlsx::Workbook::create("Sheet1");
    book.active_sheet().append_row({std::string("甲公司"), std::string("张三"), 13800000001.0});
    book.active_sheet().append_row({std::string("乙公司"), std::string("李四"), std::string("138 0000 0002")});
    book.save(input());
    auto s = make();
    const auto events = run(*s);

    ASSERT_EQ(wechat.journal.size(), 2u);
    EXPECT_EQ(wechat.journal[0].phone, "13800000001");
    EXPECT_EQ(wechat.journal[1].phone, "13800000002");
    const Finished* finished = detail::find_event<Finished>(events);
    ASSERT_NE(finished, nullptr);
    EXPECT_EQ(finished->total, 2);
    EXPECT_TRUE(data::read_input_rows(input()).empty());
}

TEST_F(EngineTest, TheRemarkSentCarriesNoControlOrDirectionCharacters)
{
    wechat.directory = {{"13800000001", "found"}};
    write_input({{.company = "甲\u202e公司\n", .name = "张\u200b三", .phone = "13800000001"}});
    auto s = make();
    run(*s);
    ASSERT_EQ(wechat.journal.size(), 1u);
    EXPECT_EQ(wechat.journal[0].remark, "客户张三13800000001甲公司20250314");
}

TEST_F(EngineTest, EnvironmentFailuresEndPausedAndAnUnexpectedErrorEndsWithAnError)
{
    write_input({{.name = "张三", .phone = "13800000001"}});
    wechat.main_present = false;
    auto s = make();
    auto events = run(*s);
    EXPECT_EQ(detail::find_event<Paused>(events)->reason,
              (PauseReason{PauseCause::ENVIRONMENT, "没找到微信主窗口，请先打开并登录微信"}));

    wechat.main_present = true;
    wechat.on_search = [](const std::string&) { throw wechat::StepTimeout("搜索号码", 15); };
    auto second = make();
    events = run(*second);
    EXPECT_EQ(detail::find_event<Paused>(events)->reason,
              (PauseReason{PauseCause::WECHAT_STEP, "「搜索号码」超过 15 秒"}));
    EXPECT_EQ(load(data() / "checkpoint.json")->current_index, 1);

    wechat.on_search = [](const std::string&) { throw std::logic_error("boom"); };
    auto third = make();
    events = run(*third);
    const EngineError* error = detail::find_event<EngineError>(events);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->message, "boom");
    // An error the engine did not expect is an error in the log, not a line of information.
    ASSERT_EQ(error_lines.size(), 1u);
    EXPECT_NE(error_lines[0].find("未预期错误："), std::string::npos) << error_lines[0];
    EXPECT_NE(error_lines[0].find("boom"), std::string::npos) << error_lines[0];
    EXPECT_EQ(std::count_if(log_lines.begin(), log_lines.end(),
                            [](const std::string& l) { return l.find("未预期错误") != std::string::npos; }),
              0);
}

TEST_F(EngineTest, PlusHelpIsAskedAndTheClickedPositionRemembered)
{
    wechat.directory = {{"13800000001", "found"}, {"13800000002", "found"}};
    // "+" is not found by itself, nor at the point the user clicked.
    wechat.plus_failures = 2;
    wechat.menu_open_after_click = false;
    write_input({{.name = "张三", .phone = "13800000001"}, {.name = "李四", .phone = "13800000002"}});
    auto s = make();
    int asked = 0;
    // The UI answers every need_plus with a click at (0, 40): the left edge.
    std::function<void()> answer = [&] {
        for (const auto& e : queue.drain()) {
            if (std::holds_alternative<NeedPlus>(e)) {
                ++asked;
                s->reply_plus_help(PlusReplyKind::CLICKED, platform::Point{0, 40});
            }
        }
        clock.after(1, answer);
    };
    clock.after(1, answer);
    s->run_here();
    EXPECT_EQ(asked, 2) << "a click that did not open the menu asks again";
    EXPECT_TRUE(logged("没看到「+」菜单打开，重新提示用户"));
    EXPECT_TRUE(logged("已记住「+」位置：窗口比例 (0.010, 0.050)"));
    const auto rel = data::load(dir.path() / "config.json").plus_button_rel;
    ASSERT_TRUE(rel);
    EXPECT_EQ((*rel)[0], 0.01);
    // The next row passes the remembered position as a hint.
    ASSERT_GE(wechat.hints.size(), 2u);
    EXPECT_EQ(wechat.hints.back(), (platform::Point{10, 40}));
    EXPECT_EQ(wechat.journal.size(), 2u);
}

TEST_F(EngineTest, AClickThatClosedTheMenuOpensItAgainThereAndTheStateLeavesWaiting)
{
    wechat.directory = {{"13800000001", "found"}};
    // Our click opened the menu too late to be seen; the user's click closed it.
    wechat.plus_failures = 1;
    wechat.menu_open_after_click = false;
    write_input({{.name = "张三", .phone = "13800000001"}});
    auto s = make();
    int asked = 0;
    std::vector<RunState> states_after_reply;
    std::function<void()> answer = [&] {
        for (const auto& e : queue.drain()) {
            if (std::holds_alternative<NeedPlus>(e)) {
                ++asked;
                s->reply_plus_help(PlusReplyKind::CLICKED, platform::Point{30, 40});
            } else if (const auto* st = std::get_if<StatusUpdate>(&e); st && st->state && asked > 0) {
                states_after_reply.push_back(*st->state);
            }
        }
        clock.after(1, answer);
    };
    clock.after(1, answer);
    s->run_here();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(wechat.hints.back(), (platform::Point{30, 40}));
    EXPECT_EQ(wechat.sent_to("13800000001"), 1);
    for (const auto& e : queue.drain()) {
        if (const auto* st = std::get_if<StatusUpdate>(&e); st && st->state) {
            states_after_reply.push_back(*st->state);
        }
    }
    ASSERT_FALSE(states_after_reply.empty());
    EXPECT_EQ(states_after_reply.front(), RunState::RUNNING);
}

TEST_F(EngineTest, TheAnswerNeverEndsTheBatchPaused)
{
    write_input({{.name = "张三", .phone = "13800000001"}});
    wechat.plus_failures = 5;
    auto s = make();
    clock.after(1, [&] { s->reply_plus_help(PlusReplyKind::NEVER); });
    const auto events = run(*s);
    EXPECT_EQ(detail::find_event<Paused>(events)->reason,
              (PauseReason{PauseCause::PLUS_DECLINED, "未能自动定位「+」按钮（用户选择先不处理）"}));
}

TEST_F(EngineTest, IntervalsAreDrawnBetweenTheBoundsAndCountTheTimeAlreadySpent)
{
    settings.interval_min = 30;
    settings.interval_max = 30;
    wechat.directory = {{"13800000001", "found"}, {"13800000002", "found"}};
    write_input({{.name = "张三", .phone = "13800000001"}, {.name = "李四", .phone = "13800000002"}});
    auto s = make();
    run(*s);
    EXPECT_TRUE(logged("等待间隔 30 秒"));
    EXPECT_GE(clock.seconds(), 30.0);
    EXPECT_LT(clock.seconds(), 31.0);
}

TEST_F(EngineTest, AResumedBatchWhoseTableShrankGoesBackToTheFirstUnrecordedRow)
{
    wechat.directory = {
        {"13800000001", "found"}, {"13800000002", "found"}, {"13800000003", "found"}, {"13800000004", "found"}};
    write_input({{.name = "A", .phone = "13800000001"},
                 {.name = "B", .phone = "13800000002"},
                 {.name = "C", .phone = "13800000003"},
                 {.name = "D", .phone = "13800000004"}});
    auto s = make();
    wechat.on_sent = [&](const std::string& phone) {
        if (phone == "13800000002") {
            s->stop();
        }
    };
    run(*s);
    EXPECT_EQ(load(data() / "checkpoint.json")->current_index, 3);

    // The user removed A and B's rows and put C first: nothing is skipped, nothing sent twice.
    wechat.on_sent = nullptr;
    write_input({{.name = "D", .phone = "13800000004"}, {.name = "B", .phone = "13800000002"}});
    auto again = make();
    run(*again);
    EXPECT_EQ(wechat.sent_to("13800000004"), 1);
    EXPECT_EQ(wechat.sent_to("13800000002"), 1);
    EXPECT_EQ(wechat.sent_to("13800000001"), 1);
}

TEST_F(EngineTest, AResumedBatchWhoseTableWasEditedToTheSameCountGoesBackToTheFirstUnrecordedRow)
{
    wechat.directory = {
        {"13800000001", "found"}, {"13800000002", "found"}, {"13800000003", "found"}, {"13800000005", "found"}};
    write_input({{.name = "A", .phone = "13800000001"},
                 {.name = "B", .phone = "13800000002"},
                 {.name = "C", .phone = "13800000003"}});
    auto s = make();
    wechat.on_sent = [&](const std::string& phone) {
        if (phone == "13800000002") {
            s->stop();
        }
    };
    run(*s);
    EXPECT_EQ(load(data() / "checkpoint.json")->current_index, 3);

    // Still three rows, but B was replaced by E: E is done, not passed over.
    wechat.on_sent = nullptr;
    write_input({{.name = "A", .phone = "13800000001"},
                 {.name = "E", .phone = "13800000005"},
                 {.name = "C", .phone = "13800000003"}});
    run(*make());
    EXPECT_EQ(wechat.sent_to("13800000005"), 1);
    EXPECT_EQ(wechat.sent_to("13800000003"), 1);
    EXPECT_EQ(wechat.sent_to("13800000001"), 1);
}

TEST_F(EngineTest, RowsAddedToTheInputTableWhileTheBatchRunsAreKeptForTheNext)
{
    wechat.directory = {{"13800000001", "found"}, {"13800000002", "found"}};
    write_input({{.name = "A", .phone = "13800000001"}});
    wechat.on_sent = [&](const std::string&) {
        // The user adds a row while the batch runs.
        write_input({{.name = "A", .phone = "13800000001"}, {.name = "F", .phone = "13800000002"}});
    };
    run(*make());
    const auto left = data::read_input_rows(input());
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].name, "F");
    EXPECT_TRUE(load(data() / "checkpoint.json")->finished());
    wechat.on_sent = nullptr;
    run(*make());
    EXPECT_EQ(wechat.sent_to("13800000002"), 1);
    EXPECT_TRUE(data::read_input_rows(input()).empty());
}

TEST_F(EngineTest, AFailedRowMissingFromTheNotAddedLedgerIsAddedOnceOnResume)
{
    // A crash between the two saves: the output ledger has the failed row of
    // this batch, the not-added ledger does not.
    write_input({{.name = "张三", .phone = "13800000001"}, {.name = "李四", .phone = "13800000002"}});
    {
        data::OutputWriter out(output());
        core::Row row;
        row.index = 1;
        row.name = "张三";
        row.phone = "13800000001";
        row.set_state(Status::FAIL_NOTFOUND, "无法找到该用户");
        out.add(row);
    }
    Checkpoint c = new_batch(2, clock);
    c.current_index = 2;
    save(c, data() / "checkpoint.json", clock);
    data::write_failed_rows(failed(), {});

    for (int run_no = 0; run_no < 2; ++run_no) {
        auto s = make();
        run(*s);
        const auto rows = data::read_failed_rows(failed());
        ASSERT_EQ(rows.size(), 2u) << "run " << run_no;
        EXPECT_EQ(rows[0][4], "【未成功】无法找到该用户");
        write_input({{.name = "张三", .phone = "13800000001"}, {.name = "李四", .phone = "13800000002"}});
        c.current_index = 3;
        save(c, data() / "checkpoint.json", clock);
    }
}

TEST_F(EngineTest, APauseDuringTheIntervalGoesOnAtOnceAfterContinue)
{
    settings.interval_min = 60;
    settings.interval_max = 60;
    wechat.directory = {{"13800000001", "found"}, {"13800000002", "found"}};
    write_input({{.name = "张三", .phone = "13800000001"}, {.name = "李四", .phone = "13800000002"}});
    auto s = make();
    wechat.on_sent = [&](const std::string& phone) {
        if (phone == "13800000001") {
            clock.after(5, [&] { s->pause(); });
            clock.after(7, [&] { s->resume(); });
        }
    };
    run(*s);
    EXPECT_TRUE(logged("间隔期间暂停过，继续后立即处理下一条"));
    EXPECT_LT(clock.seconds(), 20.0);
    EXPECT_EQ(wechat.journal.size(), 2u);
}

TEST_F(EngineTest, GreetingPrefixAndProgressMessageFields)
{
    settings.use_title_prefix = true;
    settings.greeting_text = "我是小王";
    wechat.directory = {{"13800000001", "found"}, {"13800000002", "found"}};
    write_input({{.name = "张三", .phone = "13800000001"}, {.name = "经理", .phone = "13800000002"}});
    auto s = make();
    run(*s);
    ASSERT_EQ(wechat.journal.size(), 2u);
    EXPECT_EQ(wechat.journal[0].greeting, "您好，张老板。我是小王");
    EXPECT_EQ(wechat.journal[1].greeting, "您好，我是小王");
    EXPECT_EQ(wechat.notes[0], "今日第 1 条 | 张三 | - | 13800000001");
}

TEST_F(EngineTest, AnApplicationUnderWayWhenTheProgramDiedIsRecordedNotSentAgain)
{
    wechat.directory = {{"13800000001", "found"}, {"13800000002", "found"}};
    write_input({{.name = "张三", .phone = "13800000001"},
                 {.name = "李四", .phone = "13800000002"},
                 {.name = "张三二", .phone = "13800000001"}});
    // Killed between the confirm click and the ledger: the record of the
    // application under way is all that is left.
    data::save_inflight(data() / "inflight.json",
                        {{"", "张三", "13800000001", "", ""}, "13800000001", "2025-03-14 08:59:00"});
    Checkpoint c = new_batch(3, clock);
    save(c, data() / "checkpoint.json", clock);

    auto s = make();
    run(*s);
    EXPECT_EQ(wechat.sent_to("13800000001"), 0) << "the number may already have had its application";
    EXPECT_EQ(wechat.sent_to("13800000002"), 1);
    const auto rows = ledger();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0][1], "张三");
    EXPECT_EQ(rows[0][5], "失败-其他");
    EXPECT_EQ(rows[0][6], "程序在发送后意外退出，可能已发送，请人工确认");
    EXPECT_EQ(rows[0][7], "13800000001");
    EXPECT_EQ(rows[2][5], "跳过-重复");
    EXPECT_FALSE(fs::exists(data() / "inflight.json"));
    EXPECT_EQ(data::read_failed_rows(failed()).size(), 1u);
}

TEST_F(EngineTest, AStopOrALostForegroundBeforeTheConfirmClickLeavesNoRecordOfASend)
{
    wechat.directory = {{"13800000001", "found"}};
    const std::function<void()> failures[] = {
        [] { throw wechat::Interrupted(); },
        [] { throw wechat::ForegroundLost("notepad.exe「记事本」"); },
        [] { throw wechat::StepTimeout("发送申请", 15); },
    };
    for (const auto& fail : failures) {
        write_input({{.name = "张三", .phone = "13800000001"}});
        fs::remove(data() / "checkpoint.json");
        wechat.on_confirm = fail;
        run(*make());
        EXPECT_TRUE(wechat.journal.empty());
        EXPECT_FALSE(fs::exists(data() / "inflight.json"));
        EXPECT_TRUE(ledger().empty());
    }
    // The next run sends it, once, and records it as sent.
    wechat.on_confirm = nullptr;
    run(*make());
    EXPECT_EQ(wechat.sent_to("13800000001"), 1);
    ASSERT_EQ(ledger().size(), 1u);
    EXPECT_EQ(ledger()[0][5], "已发送申请");
}

TEST_F(EngineTest, ARecordUnderWayWhoseRowReachedTheLedgerIsDropped)
{
    wechat.directory = {{"13800000001", "found"}};
    write_input({{.name = "张三", .phone = "13800000001"}});
    auto first = make();
    run(*first);
    ASSERT_EQ(ledger().size(), 1u);
    // A crash right after the ledger save, before the record was removed.
    data::save_inflight(data() / "inflight.json",
                        {{"", "张三", "13800000001", "", ""}, "13800000001", "2025-03-14 09:00:00"});
    write_input({{.name = "王五", .phone = "13800000009"}});
    auto again = make();
    run(*again);
    EXPECT_EQ(ledger().size(), 2u);
    EXPECT_FALSE(fs::exists(data() / "inflight.json"));
}

}  // namespace
}  // namespace nivora::core::test
