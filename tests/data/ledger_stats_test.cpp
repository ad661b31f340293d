#include "data/ledger_stats.h"

#include "utils/paths.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace nivora::data {
namespace {

using namespace std::chrono;
using test::TempDir;

constexpr year_month_day TODAY{year(2026), month(12), day(15)};

OutputRow row(const std::string& status, const std::string& when, const std::string& phone = "13800000001",
              const std::string& used = "13800000001")
{
    return OutputRow::from_texts({"", "张三", phone, "", "", status, "", used, when});
}

void write_ledger(const std::filesystem::path& path, const std::vector<OutputRow>& rows)
{
    OutputWriter writer(path);
    for (const OutputRow& r : rows) {
        writer.append_recorded(r);
    }
    ASSERT_TRUE(writer.close());
}

TEST(LedgerStats, CountsEachKindOnItsDayInsideTheWindowOnly)
{
    const std::vector<OutputRow> rows = {
        row("已发送申请", "2026-12-15 09:00:00"),
        row("已发送申请", "2026-12-15 18:00:00", "13800000001", "13900000002"),  // the second number
        row("已是好友", "2026-12-15 10:00:00", "138 0000 0001", "13800000001"),  // the same number, spaced
        row("失败-搜索不到", "2026-11-16 10:00:00"),                             // the window's first day
        row("失败-号码异常", "2026-12-01 10:00:00"),
        row("失败-校验未通过", "2026-12-01 10:00:00"),
        row("跳过-重复", "2026-12-02 10:00:00"),
        row("跳过-电话为空", "2026-12-02 10:00:00", "", ""),
        row("失败-其他", "2026-12-03 10:00:00"),
        row("失败-操作中断", "2026-12-03 10:00:00"),
        row("已发送申请", "2026-11-15 23:59:59"),  // one day too old
        row("已发送申请", "2026-12-16 00:00:01"),  // tomorrow (a clock set wrong)
        row("添加中", "2026-12-15 11:00:00"),      // not an outcome
        row("已发送申请", ""),                     // no time
    };
    const LedgerStats stats = count_outcomes(rows, TODAY, 30);
    ASSERT_EQ(stats.days.size(), 30u);
    EXPECT_EQ(stats.days.front().date, "2026-11-16");
    EXPECT_EQ(stats.days.back().date, "2026-12-15");
    EXPECT_EQ(stats.days.back().count(OutcomeKind::SENT), 2);
    EXPECT_EQ(stats.days.back().count(OutcomeKind::FRIEND), 1);
    EXPECT_EQ(stats.days.back().second_number, 1);
    EXPECT_EQ(stats.days.front().count(OutcomeKind::NOT_FOUND), 1);
    EXPECT_EQ(stats.total(OutcomeKind::BAD_NUMBER), 2);
    EXPECT_EQ(stats.total(OutcomeKind::SKIPPED), 2);
    EXPECT_EQ(stats.total(OutcomeKind::FAILED), 2);
    EXPECT_EQ(stats.rows(), 10);
    EXPECT_EQ(stats.second_number(), 1);
}

TEST(LedgerStats, OnlyRowsThatUsedANumberCountAsFirstOrLaterNumber)
{
    struct Case {
        const char* what;
        const char* status;
        const char* phone;
        const char* other;
        const char* used;
        long long first;
        long long second;
    } cases[] = {
        {"the first number", "已发送申请", "13800000001", "", "13800000001", 1, 0},
        {"the first number, written with spaces", "已是好友", "138 0000 0001", "", "13800000001", 1, 0},
        {"the first of two in the phone cell", "已是好友", "13800000001，13900000002", "", "13800000001", 1, 0},
        {"the second of two in the phone cell", "已发送申请", "13800000001，13900000002", "", "13900000002", 0, 1},
        {"an other phone", "已发送申请", "13800000001", "13900000002", "13900000002", 0, 1},
        {"no phone cell: the other phone comes first", "已发送申请", "", "13900000002", "13900000002", 1, 0},
        {"written while validation was off", "已发送申请", "1380000000", "", "1380000000", 1, 0},
        {"a request went out before a risk prompt", "失败-其他", "13800000001", "13900000002", "13900000002", 0, 1},
        {"searched and not found", "失败-搜索不到", "13800000001", "", "", 0, 0},
        {"a repeat", "跳过-重复", "13800000001", "", "", 0, 0},
        {"no number at all", "跳过-电话为空", "", "", "", 0, 0},
    };
    for (const Case& c : cases) {
        OutputRow r = row(c.status, "2026-12-15 09:00:00", c.phone, c.used);
        r.other_phones = c.other;
        const LedgerStats stats = count_outcomes({r}, TODAY, 30);
        EXPECT_EQ(stats.rows(), 1) << c.what;
        EXPECT_EQ(stats.first_number(), c.first) << c.what;
        EXPECT_EQ(stats.second_number(), c.second) << c.what;
        EXPECT_EQ(stats.used_number(), c.first + c.second) << c.what;
    }
}

TEST(LedgerStats, AWindowAcrossFebruaryHasEveryCalendarDayOnce)
{
    const LedgerStats stats = count_outcomes({}, year_month_day{year(2028), month(3), day(2)}, 30);
    ASSERT_EQ(stats.days.size(), 30u);
    EXPECT_EQ(stats.days.front().date, "2028-02-02");
    EXPECT_EQ(stats.days[27].date, "2028-02-29");
    EXPECT_EQ(stats.days.back().date, "2028-03-02");
}

TEST(LedgerStats, ReadsTheLedgerAndTheHistoryOfEveryMonthInTheWindow)
{
    TempDir dir;
    const auto output = dir / u8"输出结果.xlsx";
    write_ledger(output, {row("已发送申请", "2026-12-14 09:00:00")});
    std::filesystem::create_directories(dir / u8"历史数据");
    write_ledger(dir / u8"历史数据" / u8"输出历史_2026-11.xlsx",
                 {row("已发送申请", "2026-11-20 09:00:00"), row("失败-搜索不到", "2026-11-01 09:00:00")});
    write_ledger(dir / u8"历史数据" / u8"输出历史_2026-12.xlsx", {row("已是好友", "2026-12-01 09:00:00")});
    // Not a workbook at all: counted as unreadable, the rest still read.
    std::ofstream(dir / u8"历史数据" / u8"输出历史_2026-10.xlsx") << "garbage";

    const LedgerStats stats = read_ledger_stats(output, TODAY, 30);
    EXPECT_EQ(stats.total(OutcomeKind::SENT), 2);
    EXPECT_EQ(stats.total(OutcomeKind::FRIEND), 1);
    EXPECT_EQ(stats.total(OutcomeKind::NOT_FOUND), 0) << "November 1st is outside the window";
    EXPECT_EQ(stats.unreadable_files, 0) << "October is outside the window too";

    std::ofstream(dir / u8"历史数据" / u8"输出历史_2026-11.xlsx", std::ios::trunc) << "garbage";
    const LedgerStats damaged = read_ledger_stats(output, TODAY, 30);
    EXPECT_EQ(damaged.unreadable_files, 1);
    EXPECT_EQ(damaged.total(OutcomeKind::SENT), 1);
}

}  // namespace
}  // namespace nivora::data
