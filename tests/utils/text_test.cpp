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

TEST(Text, CutsOnlyBetweenGraphemeClusters)
{
    const struct {
        std::string text;
        std::size_t n;
        std::string want;
    } cases[] = {
        {"客户张三", 3, "客户张"},
        {"ab", 5, "ab"},
        {"a\U0001F44D\U0001F3FD", 2, "a"},  // thumbs up with its skin tone
        {"a\U0001F44D\U0001F3FD", 3, "a\U0001F44D\U0001F3FD"},
        {"\U0001F468\u200D\U0001F469\u200D\U0001F467x", 4, ""},
        {"\U0001F1E8\U0001F1F3\U0001F1FA\U0001F1F8", 3, "\U0001F1E8\U0001F1F3"},  // two flags
        {"e\u0301x", 1, ""},
        {"\r\nx", 1, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(take_graphemes(c.text, c.n), c.want) << c.text << " / " << c.n;
    }
}

TEST(Text, DropsControlAndDirectionCharactersButKeepsJoiners)
{
    const struct {
        std::string text;
        std::string want;
    } cases[] = {
        {"\u202e张三\u202c", "张三"},
        {"a\u200e\u200f\u2066b\u2069", "ab"},
        {"甲\t乙\n丙\r\x01", "甲乙丙"},
        {"\ufeff\u200b公司", "公司"},
        {"\U0001F468\u200D\U0001F469", "\U0001F468\u200D\U0001F469"},
        {"\u2764\ufe0f", "\u2764\ufe0f"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(without_controls(c.text), c.want) << c.text;
    }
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
