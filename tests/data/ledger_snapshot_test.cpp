#include "data/ledger_snapshot.h"

#include "data/ledger_reconcile.h"
#include "data/pending.h"
#include "utils/paths.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace nivora::data {
namespace {

using model::Status;
using test::TempDir;
using utils::FakeClock;
using utils::from_local;

OutputRow recorded(const std::string& name, const std::string& phone, Status state, const std::string& day,
                   const std::string& reason = "")
{
    const std::string used = model::consumed(state, model::may_have_been_sent(reason)) ? phone : "";
    return OutputRow::from_texts(
        {"", name, phone, "", "", std::string(model::label(state)), reason, used, day + " 10:00:00"});
}

TEST(LedgerSnapshot, CountsTodaysSuccessesAndSendsOnly)
{
    std::vector<OutputRow> rows;
    for (int i = 0; i < 5; ++i) {
        rows.push_back(recorded("发", "1380000000" + std::to_string(i), Status::SUCCESS_SENT, "2025-03-14"));
    }
    for (int i = 0; i < 2; ++i) {
        rows.push_back(recorded("友", "1390000000" + std::to_string(i), Status::SUCCESS_FRIEND, "2025-03-14"));
    }
    for (int i = 0; i < 3; ++i) {
        rows.push_back(recorded("昨", "1370000000" + std::to_string(i), Status::SUCCESS_SENT, "2025-03-13"));
    }
    rows.push_back(recorded("无", "13600000000", Status::FAIL_NOTFOUND, "2025-03-14"));
    const DailyCount today = LedgerSnapshot(rows).count_day("2025-03-14");
    EXPECT_EQ(today.success, 7);
    EXPECT_EQ(today.sent, 5);
    EXPECT_TRUE(today.reached(5));
    EXPECT_FALSE(today.reached(0)) << "0 is no limit";
}

TEST(LedgerSnapshot, TheBatchsRowsStartAtItsStartRow)
{
    std::vector<OutputRow> rows = {
        recorded("张三", "13800000001", Status::SUCCESS_SENT, "2025-03-13"),
        recorded("李四", "13800000002", Status::FAIL_NOTFOUND, "2025-03-14"),
        recorded("", "", Status::SKIP_NO_PHONE, "2025-03-14"),
        recorded("李四", "13800000002", Status::SKIP_DUP, "2025-03-14"),
    };
    const LedgerSnapshot ledger(rows);
    EXPECT_EQ(ledger.row_count(), 4);
    const std::set<model::RowKey> batch = ledger.recorded_keys(1);
    EXPECT_EQ(batch, (std::set<model::RowKey>{{"", "李四", "13800000002"}})) << "blank contacts are no key";
    EXPECT_EQ(ledger.recorded_keys(0).size(), 2u);
    EXPECT_EQ(ledger.record_counts(1).at({"", "李四", "13800000002"}), 2);
    EXPECT_EQ(ledger.rows_from(1).size(), 3u);
    EXPECT_EQ(ledger.rows_before(1).size(), 1u);
    // A start row past the end (a ledger archived since) leaves no rows of the batch.
    EXPECT_TRUE(ledger.rows_from(9).empty());
    EXPECT_EQ(ledger.rows_before(9).size(), 4u);
    EXPECT_TRUE(ledger.holds_send({"", "张三", "13800000001"}, "13800000001"));
    EXPECT_FALSE(ledger.holds_send({"", "李四", "13800000002"}, "13800000002"));
}

TEST(LedgerSnapshot, TheWriterReadsTheLedgerAsTheFileReaderDoes)
{
    TempDir dir;
    const auto path = dir / u8"输出结果.xlsx";
    FakeClock clock(from_local(2025, 3, 14, 10, 0, 0));
    {
        OutputWriter writer(path, 10, 60, clock);
        EXPECT_TRUE(writer.recorded_rows().empty());
        model::Row row;
        row.company = " 甲公司 ";
        row.name = "张三";
        row.phone = "13800000001";
        row.state = Status::FAIL_NOTFOUND;
        row.fail_reason = "无法找到该用户";
        writer.add(row);
    }
    OutputWriter writer(path, 10, 60, clock);
    model::Row unsaved;
    unsaved.name = "李四";
    unsaved.phone = "13800000002";
    unsaved.set_state(Status::SUCCESS_SENT);
    unsaved.used_phone = "13800000002";
    writer.append(unsaved);
    const std::vector<OutputRow> in_memory = writer.recorded_rows();
    ASSERT_TRUE(writer.close());
    EXPECT_EQ(in_memory, read_output_rows(path));
    ASSERT_EQ(in_memory.size(), 2u);
    EXPECT_EQ(in_memory[0].company, "甲公司");
}

TEST(LedgerReconcile, EarlierApplicationsAreSendsAndPossibleSendsBeforeTheBatchAndInTheHistory)
{
    TempDir dir;
    const fs::path history = dir / u8"历史数据";
    fs::create_directories(history);
    {
        FakeClock clock(from_local(2025, 2, 20, 10, 0, 0));
        OutputWriter old(history / u8"输出历史_2025-02.xlsx", 10, 60, clock);
        model::Row row;
        row.name = "旧";
        row.phone = "13800000009";
        row.set_state(Status::SUCCESS_SENT);
        row.used_phone = "13800000009";
        old.add(row);
    }
    const LedgerSnapshot ledger({
        recorded("发", "13800000001", Status::SUCCESS_SENT, "2025-03-12"),
        recorded("发", "13800000001", Status::SUCCESS_SENT, "2025-03-13"),
        recorded("友", "13800000002", Status::SUCCESS_FRIEND, "2025-03-13"),
        recorded("险", "13800000003", Status::FAIL_OTHER, "2025-03-13", "微信提示操作频繁，可能已发送，请人工确认"),
        recorded("本批", "13800000004", Status::SUCCESS_SENT, "2025-03-14"),
    });
    const auto earlier = earlier_applications(ledger, 4, history);
    const std::map<std::string, std::string> want = {
        {"13800000001", "2025-03-13"}, {"13800000003", "2025-03-13"}, {"13800000009", "2025-02-20"}};
    EXPECT_EQ(earlier, want) << "a friend is no application; the batch's own rows are not earlier";
}

TEST(LedgerReconcile, AFailedRowTheNotAddedLedgerLacksIsAddedOnce)
{
    TempDir dir;
    const auto failed_path = dir / u8"未成功添加.xlsx";
    const LedgerSnapshot ledger({
        recorded("发", "13800000001", Status::SUCCESS_SENT, "2025-03-14"),
        recorded("无", "13800000002", Status::FAIL_NOTFOUND, "2025-03-14", "无法找到该用户"),
        recorded("重", "13800000002", Status::SKIP_DUP, "2025-03-14", "号码重复：本轮前面那条已处理过"),
    });
    for (int run = 0; run < 2; ++run) {
        FailedWriter failed(failed_path, false);
        sync_failed_ledger(ledger, 0, failed);
        const auto rows = read_failed_ledger(failed_path);
        ASSERT_EQ(rows.size(), 1u) << "run " << run;
        EXPECT_EQ(rows[0].name, "无");
        EXPECT_EQ(rows[0].remark, "【未成功】无法找到该用户");
        EXPECT_EQ(failed.rows(), rows);
    }
}

TEST(LedgerReconcile, AnApplicationUnderWayAtTheEndIsRecordedOnceAsPossiblySent)
{
    TempDir dir;
    const auto output = dir / u8"输出结果.xlsx";
    const auto inflight = dir / INFLIGHT_NAME;
    FakeClock clock(from_local(2025, 3, 14, 10, 0, 0));
    save_inflight(inflight, {{"", "张三", "13800000001", "", ""}, "13800000001", "2025-03-14 09:59:00"});
    OutputWriter writer(output, 10, 60, clock);
    LedgerSnapshot ledger(writer.recorded_rows());
    std::vector<std::string> lines;
    recover_inflight(inflight, ledger, writer, [&](const std::string& l) { lines.push_back(l); });
    EXPECT_FALSE(fs::exists(inflight));
    ASSERT_EQ(ledger.row_count(), 1);
    EXPECT_EQ(ledger.rows_from(0)[0].status, "失败-其他");
    EXPECT_EQ(read_output_rows(output), writer.recorded_rows());
    EXPECT_EQ(lines.size(), 1u);

    // Found again (a crash before the record was removed): the ledger has it already.
    save_inflight(inflight, {{"", "张三", "13800000001", "", ""}, "13800000001", "2025-03-14 09:59:00"});
    recover_inflight(inflight, ledger, writer, [&](const std::string& l) { lines.push_back(l); });
    EXPECT_EQ(ledger.row_count(), 1);
    EXPECT_EQ(lines.size(), 1u);
}

}  // namespace
}  // namespace nivora::data
