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

}  // namespace
}  // namespace nivora::utils
