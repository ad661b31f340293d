#include "validate/surnames.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace nivora::validate {
namespace {

TEST(SurnameTables, HoldTheListedEntriesOnce)
{
    EXPECT_EQ(std::set<char32_t>(COMMON_SURNAMES.begin(), COMMON_SURNAMES.end()).size(), 466u);
    EXPECT_EQ(std::set<std::string_view>(COMPOUND_SURNAMES.begin(), COMPOUND_SURNAMES.end()).size(), 61u);
    EXPECT_EQ(std::set<std::string_view>(NON_NAME_WORDS.begin(), NON_NAME_WORDS.end()).size(), 32u);
    EXPECT_EQ(std::set<std::string_view>(NON_NAME_SUFFIXES.begin(), NON_NAME_SUFFIXES.end()).size(), 18u);
    EXPECT_EQ(COMMON_SURNAMES.front(), U'赵');
    EXPECT_EQ(COMMON_SURNAMES[406], U'公');
    EXPECT_EQ(COMMON_SURNAMES[407], U'俟');
    EXPECT_EQ(COMMON_SURNAMES.back(), U'五');
    // characters of compound surnames count as single ones; 独 (独孤) does not
    for (char32_t cp : {U'淳', U'于', U'仉', U'督', U'子', U'太', U'史'}) {
        EXPECT_TRUE(is_common_surname(cp)) << static_cast<unsigned>(cp);
    }
    EXPECT_FALSE(is_common_surname(U'独'));
    EXPECT_FALSE(is_common_surname(U'老'));
}

TEST(ExtractSurname, OnlyFromPlainChineseNames)
{
    const struct {
        std::string name;
        std::string want;
    } cases[] = {
        {"张三", "张"},
        {"张 三", "张"},
        {"（张三）", "张"},
        {"【张三】", "张"},
        {"张·三", "张"},
        {"\t王五\u3000", "王"},
        {"王", "王"},
        {"欧阳娜娜", "欧阳"},
        {"诸葛亮", "诸葛"},
        {"太史慈", "太史"},
        {"独孤求败", "独孤"},
        {"司马", "司马"},
        {"淳于琼", "淳"},  // 淳于 is no compound here
        {"单于", "单"},
        {"子豪", "子"},
        {"老张三丰", ""},  // four characters: not familiar, but 老 is no surname
        // titles, roles, familiar forms, fillers
        {"王总", ""},
        {"王哥", ""},
        {"张经理", ""},
        {"李先生", ""},
        {"刘董", ""},
        {"陈工", ""},
        {"赵总监", ""},
        {"周店长", ""},
        {"老张", ""},
        {"小明", ""},
        {"阿强", ""},
        {"阿", ""},
        {"客户", ""},
        {"总经理", ""},
        {"联系人", ""},
        {"无", ""},
        // not Chinese, or nothing left
        {"Tom", ""},
        {"张3", ""},
        {"张三Tom", ""},
        {"𠀀三", ""},
        {"", ""},
        {" ·() ", ""},
        {"张\xff", ""},
        {"名字", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(extract_surname(c.name), c.want) << c.name;
    }
}

}  // namespace
}  // namespace nivora::validate
