#include "data/retry_table.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace nivora::data {
namespace {

const std::string NOT_ADDED = std::string(REASON_SEP) + std::string(REASON_PREFIX);

TEST(RetryTable, RetryRowsMatchOnCompanyNamePhonesAndRemark)
{
    const std::vector<InputRecord> records = {{"甲公司", "张三", "13800138000", "", "老客户"},
                                              {"乙公司", "李四", "13900139000", "13700137000", ""}};
    struct Case {
        FailedRow row;
        bool retry;
    } cases[] = {
        {{"甲公司", "张三", "13800138000", "", "老客户" + NOT_ADDED + "搜索超时"}, true},
        {{"甲公司", "张三", "13800138000", "", "新客户" + NOT_ADDED + "搜索超时"}, false},
        {{"甲公司", "张三", "13800138000", "", "老客户"}, false},
        {{"甲公司", "王五", "13800138000", "", "老客户" + NOT_ADDED}, false},
        {{"甲公司", "张三", "13800138001", "", "老客户" + NOT_ADDED}, false},
        // A record without a remark matches any remark.
        {{"乙公司", "李四", "13900139000", "13700137000", "随便什么"}, true},
        {{"乙公司", "李四", "13900139000", "", "随便什么"}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(detail::is_retry_row(c.row, records), c.retry) << c.row[1] << " " << c.row[4];
    }
}

TEST(RetryTable, WriteBackReplacesTheInputAndKeepsOtherFailures)
{
    test::TempDir dir;
    const auto input = dir / u8"输入数据.xlsx";
    const auto failed = dir / u8"未成功添加.xlsx";
    write_input_rows(input, {{"丁公司", "赵六", "13600136000", "", ""}});
    write_failed_rows(failed, {{"甲公司", "张三", "13800138000", "", "老客户" + NOT_ADDED + "超时"},
                               {"丙公司", "王五", "13700137000", "", "老客户" + NOT_ADDED + "超时"}});

    const std::vector<InputRecord> records = {{"甲公司", "张三", "13800138000", "", "老客户"}};
    write_back_for_retry(input, failed, records);

    const auto rows = read_input_rows(input);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].phone, "13800138000");
    const auto kept = read_failed_rows(failed);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0][1], "王五");
}

}  // namespace
}  // namespace nivora::data
