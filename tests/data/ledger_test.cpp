#include "data/ledger.h"

#include "sim/sim_desktop.h"
#include "utils/atomic_file.h"
#include "utils/paths.h"

#include "support/held_table_saver.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace nivora::data {
namespace {

using test::TempDir;
using utils::FakeClock;
using utils::from_local;

model::Row contact(const std::string& name, const std::string& phone, model::Status state = model::Status::SUCCESS_SENT)
{
    model::Row r;
    r.company = "测试公司";
    r.name = name;
    r.phone = phone;
    r.state = state;
    r.used_phone = model::is_success(state) ? phone : "";
    return r;
}

std::vector<std::array<std::string, 9>> ledger_rows(const fs::path& path)
{
    const auto values = xlsx::read_values(path);
    std::vector<std::array<std::string, 9>> out;
    for (std::size_t r = 2; r <= values.rows.size(); ++r) {
        std::array<std::string, 9> texts;
        for (std::size_t c = 1; c <= 9; ++c) {
            texts[c - 1] = cell_text(values.at(r, c));
        }
        out.push_back(texts);
    }
    return out;
}

TEST(OutputLedger, RowsReadBackWithNamedFieldsAfterTheSkippedOnes)
{
    TempDir dir;
    const auto path = dir / u8"输出结果.xlsx";
    EXPECT_TRUE(read_output_rows(path).empty()) << "a missing ledger has no rows";
    FakeClock clock(from_local(2025, 3, 14, 10, 0, 0));
    OutputWriter writer(path, 10, 60, clock);
    writer.append(contact("张三", "13800000001"));
    model::Row failed = contact("李四", "13800000002", model::Status::FAIL_NOTFOUND);
    failed.fail_reason = "搜不到";
    const OutputRow appended = writer.append(failed);
    ASSERT_TRUE(writer.close());

    const auto rows = read_output_rows(path);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].name, "张三");
    EXPECT_EQ(rows[0].status, "已发送申请");
    EXPECT_EQ(rows[0].used_phone, "13800000001");
    EXPECT_EQ(rows[0].processed_at, "2025-03-14 10:00:00");
    EXPECT_EQ(rows[1], appended);
    EXPECT_EQ(rows[1].reason, "搜不到");
    EXPECT_EQ(rows[1].key(), model::make_row_key("测试公司", "李四", "13800000002"));
    EXPECT_EQ(OutputRow::from_texts(rows[1].texts()), rows[1]);

    const auto after_first = read_output_rows(path, 1);
    ASSERT_EQ(after_first.size(), 1u);
    EXPECT_EQ(after_first[0].name, "李四");
}

TEST(FailedLedger, RowsReadBackAsTheyWereAdded)
{
    TempDir dir;
    const auto path = dir / u8"未成功添加.xlsx";
    model::Row row = contact("王五", "12345", model::Status::FAIL_BADNUM);
    row.fail_reason = "没有有效的手机号（座机或格式不正确）";
    FailedWriter writer(path);
    writer.add(row);
    writer.save();
    const auto rows = read_failed_ledger(path);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], failed_ledger_row(row));
    EXPECT_EQ(rows[0].remark, "【未成功】没有有效的手机号（座机或格式不正确）");
}

TEST(OutputWriter, AFailedFlushThenAGoodOneWritesTheRowOnceWithItsAppendTime)
{
    TempDir dir;
    const auto path = dir / u8"输出结果.xlsx";
    FakeClock clock(from_local(2025, 3, 14, 10, 0, 0));
    test::HeldTableSaver saver;
    OutputWriter writer(path, 10, 60, clock, saver);
    EXPECT_FALSE(fs::exists(path)) << "construction writes nothing";

    saver.hold(path);
    writer.append(contact("张三", "13800000001"));
    EXPECT_THROW(writer.flush(), SaveFailed);
    EXPECT_EQ(writer.unsaved(), 1);
    EXPECT_FALSE(fs::exists(utils::tmp_path_for(path)));

    clock.advance(std::chrono::minutes(5));
    EXPECT_THROW(writer.flush(), SaveFailed);
    saver.release(path);
    EXPECT_TRUE(writer.flush());
    EXPECT_EQ(writer.unsaved(), 0);

    const auto rows = ledger_rows(path);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][1], "张三");
    EXPECT_EQ(rows[0][5], "已发送申请");
    EXPECT_EQ(rows[0][7], "13800000001");
    EXPECT_EQ(rows[0][8], "2025-03-14 10:00:00");
}

TEST(OutputWriter, CloseStaysOpenUntilItsSaveSucceeds)
{
    TempDir dir;
    const auto path = dir / u8"输出结果.xlsx";
    test::HeldTableSaver saver;
    OutputWriter writer(path, 10, 60, utils::system_clock(), saver);
    writer.append(contact("张三", "13800000001"));
    saver.hold(path);
    EXPECT_FALSE(writer.close());
    EXPECT_FALSE(writer.closed());
    saver.release(path);
    EXPECT_TRUE(writer.close());
    EXPECT_TRUE(writer.close());
    try {
        writer.flush();
        FAIL();
    } catch (const SaveFailed& e) {
        EXPECT_STREQ(e.what(), "输出表已经关闭，无法保存");
    }
    EXPECT_EQ(ledger_rows(path).size(), 1u);
}

TEST(OutputWriter, CheckWritableRefusesAHeldLedgerAndCreatesAMissingOne)
{
    TempDir dir;
    const auto path = dir / u8"输出结果.xlsx";
    FakeClock clock(from_local(2025, 3, 14));
    sim::SimDesktop desktop(clock);
    OutputWriter writer(path);
    EXPECT_TRUE(writer.check_writable(desktop));
    EXPECT_TRUE(fs::exists(path));
    EXPECT_EQ(count_output_rows(path), 0);
    EXPECT_EQ(cell_text(xlsx::read_values(path).at(1, 6)), "执行状态");

    desktop.hold_file_open(utils::path_text(path), true);
    try {
        writer.check_writable(desktop);
        FAIL();
    } catch (const SaveFailed& e) {
        EXPECT_EQ(std::string(e.what()), "保存失败：" + utils::path_text(path) +
                                             " 正被别的程序打开着（Excel / WPS）。请先关掉它，再点「开始」");
    }
}

TEST(OutputWriter, AppendsAfterExistingRowsAndCounts)
{
    TempDir dir;
    const auto path = dir / u8"输出结果.xlsx";
    ensure_result_files(dir.path());
    EXPECT_EQ(count_output_rows(path), 0);
    EXPECT_EQ(count_output_rows(dir / "missing.xlsx"), 0);
    {
        OutputWriter writer(path);
        writer.add(contact("张三", "13800000001"));
        writer.add(contact("李四", "13800000002", model::Status::FAIL_NOTFOUND));
        EXPECT_TRUE(writer.close());
    }
    OutputWriter again(path);
    again.add(contact("王五", "13800000003"));
    EXPECT_EQ(count_output_rows(path), 3);
    EXPECT_EQ(ledger_rows(path)[2][1], "王五");
}

TEST(FailedWriter, ResetEmptiesTheLedgerAtOnceAndResumeKeepsIt)
{
    TempDir dir;
    const auto path = dir / u8"未成功添加.xlsx";
    {
        FailedWriter writer(path, true);
        auto row = contact("张三", "abc", model::Status::FAIL_BADNUM);
        row.fail_reason = "没有有效的手机号（座机或格式不正确）";
        writer.add(row);
        writer.save();
    }
    ASSERT_EQ(read_failed_rows(path).size(), 1u);
    EXPECT_EQ(read_failed_rows(path)[0][4], "【未成功】没有有效的手机号（座机或格式不正确）");
    {
        FailedWriter resumed(path, false);
        resumed.add(contact("李四", "", model::Status::SKIP_NO_PHONE));
        EXPECT_TRUE(resumed.close());
    }
    EXPECT_EQ(read_failed_rows(path).size(), 2u);
    FailedWriter fresh(path, true);
    EXPECT_TRUE(read_failed_rows(path).empty());
}

TEST(FailedWriter, AFailedSaveKeepsTheRowForTheNextSave)
{
    TempDir dir;
    const auto path = dir / u8"未成功添加.xlsx";
    test::HeldTableSaver saver;
    FailedWriter writer(path, true, saver);
    writer.add(contact("张三", "1", model::Status::FAIL_OTHER));
    saver.hold(path);
    EXPECT_THROW(writer.save(), SaveFailed);
    EXPECT_FALSE(writer.close());
    saver.release(path);
    EXPECT_TRUE(writer.close());
    EXPECT_EQ(read_failed_rows(path).size(), 1u);
}

// Builds an output ledger whose rows carry the given processing times.
void make_ledger(const fs::path& path, const std::vector<std::string>& times)
{
    xlsx::Workbook book = new_table("输出结果", OUTPUT_HEADERS, OUTPUT_WIDTHS);
    int n = 0;
    for (const auto& t : times) {
        const std::array<std::string, 9> texts = {
            "公司", "客户" + std::to_string(++n), std::to_string(13800000000LL + n), "", "", "已发送申请", "", "", t};
        append_text_row(book.active_sheet(), texts, OUTPUT_PHONE_COLUMNS);
    }
    book.save(path);
}

TEST(Archive, KeepsTheLastFifteenDaysAndMovesOlderOrUndatedRows)
{
    TempDir dir;
    const auto path = dir / u8"输出结果.xlsx";
    FakeClock clock(from_local(2025, 3, 20, 9));
    make_ledger(path, {"2025-03-20 08:00:00", "2025-03-06 23:59:59", "2025-03-05 10:00:00", "", "昨天", "2025-03-01"});
    EXPECT_EQ(output_oldest_date(path),
              std::chrono::year_month_day(std::chrono::year(2025), std::chrono::March, std::chrono::day(1)));

    const auto result = archive_old_rows(path, dir / u8"历史数据", 15, 3000, clock);
    ASSERT_TRUE(result.history);
    EXPECT_EQ(*result.history, dir / u8"历史数据" / u8"输出历史_2025-03.xlsx");
    EXPECT_EQ(result.moved, 4);

    const auto kept = ledger_rows(path);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0][8], "2025-03-20 08:00:00");
    EXPECT_EQ(kept[1][8], "2025-03-06 23:59:59");
    const auto moved = ledger_rows(*result.history);
    ASSERT_EQ(moved.size(), 4u);
    EXPECT_EQ(moved[0][8], "2025-03-05 10:00:00");
    EXPECT_EQ(moved[3][8], "2025-03-01");

    // Nothing left to move: nothing written.
    EXPECT_FALSE(archive_old_rows(path, dir / u8"历史数据", 15, 3000, clock).history);
}

TEST(Archive, OverTheRowLimitMovesTheOldestRowsButNeverTodays)
{
    TempDir dir;
    const auto path = dir / u8"输出结果.xlsx";
    FakeClock clock(from_local(2025, 3, 20, 9));
    std::vector<std::string> times(3500, "2025-03-20 08:00:00");
    make_ledger(path, times);
    EXPECT_FALSE(archive_old_rows(path, dir / "h", 15, 3000, clock).history);

    // 3000 today, then 500 spread over six older days, newest first in the sheet.
    for (int i = 0; i < 500; ++i) {
        times[3000 + i] = "2025-03-1" + std::to_string(4 + i % 6) + " 12:00:00";
    }
    times.push_back("2025-03-13 12:00:00");
    make_ledger(path, times);
    const auto result = archive_old_rows(path, dir / "h", 15, 3000, clock);
    EXPECT_EQ(result.moved, 501);
    EXPECT_EQ(count_output_rows(path), 3000);
}

TEST(Archive, RepeatingAfterAFailedLedgerSaveDoublesNoHistoryRow)
{
    TempDir dir;
    const auto path = dir / u8"输出结果.xlsx";
    FakeClock clock(from_local(2025, 3, 20, 9));
    make_ledger(path, {"2025-01-01 10:00:00", "2025-01-02 10:00:00", "2025-03-20 08:00:00"});

    test::HeldTableSaver saver;
    saver.hold(path);
    EXPECT_THROW(archive_old_rows(path, dir / "h", 15, 3000, clock, saver), SaveFailed);
    saver.release(path);
    const auto history = dir / "h" / u8"输出历史_2025-03.xlsx";
    EXPECT_EQ(ledger_rows(history).size(), 2u);
    EXPECT_EQ(count_output_rows(path), 3) << "the ledger is untouched by the failed save";

    const auto result = archive_old_rows(path, dir / "h", 15, 3000, clock);
    EXPECT_EQ(result.moved, 2);
    EXPECT_EQ(ledger_rows(history).size(), 2u);
    EXPECT_EQ(count_output_rows(path), 1);
}

}  // namespace
}  // namespace nivora::data
