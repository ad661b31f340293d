#include "core/progress_message.h"

#include <gtest/gtest.h>

namespace nivora::core {
namespace {

TEST(ProgressMessage, BoundsEachFieldAndKeepsOneLine)
{
    const std::string long_company(10000, 'C');
    const struct {
        const char* what;
        model::Contact contact;
        std::string used_phone;
        std::string want;
    } cases[] = {
        {"used number",
         {.company = "甲公司", .name = "张三", .phone = "x"},
         "13800000001",
         "今日第 3 条 | 张三 | 甲公司 | 13800000001"},
        {"empty fields, phone cell without a used number",
         {.phone = "13800000001，13900000002"},
         "",
         "今日第 3 条 | - | - | 13800000001，13900000002"},
        {"a huge company is cut with an ellipsis",
         {.company = long_company, .name = "张三"},
         "13800000001",
         "今日第 3 条 | 张三 | " + std::string(29, 'C') + "… | 13800000001"},
        {"line breaks and direction marks are dropped",
         {.company = "甲\n公司\u202e", .name = " 张三\r\n"},
         "13800000001",
         "今日第 3 条 | 张三 | 甲公司 | 13800000001"},
        {"a long phone cell is cut too",
         {.name = "张三", .phone = std::string(60, '1')},
         "",
         "今日第 3 条 | 张三 | - | " + std::string(39, '1') + "…"},
    };
    for (const auto& c : cases) {
        model::Row row{c.contact, 1};
        row.used_phone = c.used_phone;
        EXPECT_EQ(progress_message(3, row), c.want) << c.what;
    }
}

}  // namespace
}  // namespace nivora::core
