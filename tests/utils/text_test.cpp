#include "utils/text.h"

#include <gtest/gtest.h>

namespace nivora::utils {
namespace {

TEST(Text, CountsAndCutsCodePointsNotBytes)
{
    EXPECT_EQ(length("客户张三"), 4u);
    EXPECT_EQ(take("客户张三138", 3), "客户张");
    EXPECT_EQ(take("ab", 5), "ab");
}

TEST(Text, InvalidBytesNeverThrow)
{
    const std::string broken = "a\xff\xfe"
                               "b";
    EXPECT_FALSE(is_valid_utf8(broken));
    EXPECT_EQ(length(broken), 4u);
    EXPECT_TRUE(is_valid_utf8(trim(broken)));
    EXPECT_TRUE(is_valid_utf8(nfkc(broken)));
}

TEST(Text, TrimsUnicodeWhiteSpace)
{
    struct Case {
        std::string in, out;
    } cases[] = {
        {"  abc\t\n", "abc"},     {"\u3000张三\u00a0", "张三"},  // ideographic and no-break spaces
        {"\u2003 x \u202f", "x"}, {"", ""},
        {" \u3000 ", ""},         {"a b", "a b"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(trim(c.in), c.out) << c.in;
    }
}

TEST(Text, NfkcFoldsFullWidthForms)
{
    EXPECT_EQ(nfkc("＋８６\u3000１３８"), "+86 138");
    EXPECT_EQ(nfkc("张三"), "张三");
}

TEST(Text, WithoutSpacesDropsEveryUnicodeWhiteSpace)
{
    EXPECT_EQ(without_spaces(" 添加\u3000朋友\t"), "添加朋友");
    EXPECT_EQ(without_spaces("138 0000\u00a00001"), "13800000001");
    EXPECT_EQ(without_spaces(""), "");
    EXPECT_EQ(without_spaces("a\xff"), "a\uFFFD") << "damaged bytes read as the replacement character";
}

TEST(Text, ContainsFindsPartsAndCodePoints)
{
    EXPECT_TRUE(contains("操作过于频繁", "频繁"));
    EXPECT_TRUE(contains("abc", ""));
    EXPECT_FALSE(contains("频", "频繁"));
    EXPECT_TRUE(contains(U"市區区", U'区'));
    EXPECT_FALSE(contains(U"市區区", U'场'));
}

TEST(Text, JoinPutsTheSeparatorBetweenParts)
{
    EXPECT_EQ(join(std::vector<std::string>{"输入数据.xlsx", "输出结果.xlsx"}, "、"), "输入数据.xlsx、输出结果.xlsx");
    EXPECT_EQ(join(std::vector<std::string>{"a"}, "；"), "a");
    EXPECT_EQ(join(std::vector<std::string>{}, "；"), "");
    EXPECT_EQ(join(std::vector<std::string_view>{"a", "", "b"}, ","), "a,,b");
}

}  // namespace
}  // namespace nivora::utils
