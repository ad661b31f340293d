#include "validate/rules.h"

#include "utils/clock.h"
#include "utils/text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace nivora::validate {
namespace {

using Phones = std::vector<std::string>;
constexpr const char* NUM = "13800000001";

std::string describe(const PhoneCell& cell)
{
    return std::visit(
        [](const auto& v) -> std::string {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                return "(nothing)";
            } else if constexpr (std::is_same_v<T, std::string>) {
                return "text '" + v + "'";
            } else {
                return "value " + std::to_string(v);
            }
        },
        cell);
}

TEST(NormalizePhone, AcceptsOneMobileNumberInAnyWrittenForm)
{
    const struct {
        PhoneCell raw;
        std::optional<std::string> want;
    } cases[] = {
        // prefixes, grouping and full-width forms
        {"13800000001", NUM},
        {"+86 138-0000-0001", NUM},
        {"(+86)13800000001", NUM},
        {"0086 13800000001", NUM},
        {"8613800000001", NUM},
        {"86-138-0000-0001", NUM},
        {"＋86 13800000001", NUM},
        {"１３８０００００００１", NUM},
        {"138\u30000000\u30000001", NUM},
        {"（138）0000—0001", NUM},
        {"138_0000_0001", NUM},
        {" \t13800000001\n", NUM},
        {"+86+13800000001", NUM},
        {"12345678901", "12345678901"},
        // number cells
        {13800000001LL, NUM},
        {13800000001.0, NUM},
        // rejected
        {"861380000000", std::nullopt},  // "86" on 12 characters is not a prefix
        {"010-88886666", std::nullopt},  // landline
        {"23800000001", std::nullopt},
        {"1380000000", std::nullopt},
        {"138000000012", std::nullopt},
        {"13800000001.0", std::nullopt},
        {"138.0000.0001", std::nullopt},
        {"+0086 13800000001", std::nullopt},
        {"1380000000a", std::nullopt},
        {"13800000001转123", std::nullopt},
        {"13800000001 13900000002", std::nullopt},
        {"١٣٨٠٠٠٠٠٠٠١", std::nullopt},  // non-ASCII digits are no searchable number
        {"\xff"
         "13800000001",
         std::nullopt},
        {"138\xc0"
         "00000001",
         std::nullopt},
        {"", std::nullopt},
        {std::monostate{}, std::nullopt},
        {13800000001.5, std::nullopt},
        {0LL, std::nullopt},
        {true, std::nullopt},
        {std::nan(""), std::nullopt},
        {std::numeric_limits<double>::infinity(), std::nullopt},
        {1e300, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(normalize_phone(c.raw), c.want) << describe(c.raw);
    }
}

TEST(NormalizePhone, StringOverloadsAgreeWithCellForm)
{
    const std::string text = "+86 138-0000-0001";
    EXPECT_EQ(normalize_phone(text), NUM);
    EXPECT_EQ(normalize_phone(std::string_view(text)), NUM);
    EXPECT_EQ(normalize_phone("0086 13800000001"), NUM);
    EXPECT_EQ(normalize_phone(PhoneCell(text)), NUM);
}

TEST(CellText, WholeFloatsBecomeWholeNumbers)
{
    EXPECT_EQ(cell_text(13800000001.0), NUM);
    EXPECT_EQ(cell_text(13800000001.5), "13800000001.5");
    EXPECT_EQ(cell_text(std::monostate{}), "");
    EXPECT_EQ(cell_text(42LL), "42");
}

TEST(SplitPhones, FindsEveryNumberOnceInOrder)
{
    const struct {
        PhoneCell raw;
        Phones want;
    } cases[] = {
        {"138 0000 0001", {NUM}},  // spaces inside one number do not split it
        {"13800000001 13900000002", {NUM, "13900000002"}},
        // Each part between strong separators is judged as a whole first.
        {"138 0000 0001，139 0000 0002", {NUM, "13900000002"}},
        {"+86 138 0000 0001 / 139 0000 0002", {NUM, "13900000002"}},
        {"+86 138 0000 0001 139 0000 0002", {NUM, "13900000002"}},
        {"138-0000-0001、 +86 139 0000 0002 ", {NUM, "13900000002"}},
        {"电话 138 0000 0001 或 139-0000-0002", {NUM, "13900000002"}},
        {"13800000001，13900000002、13800000001", {NUM, "13900000002"}},
        {"13800000001/13900000002|13700000003;13600000004；13500000005。13400000006",
         {NUM, "13900000002", "13700000003", "13600000004", "13500000005", "13400000006"}},
        {"，，13800000001,, ", {NUM}},
        {"13800000001\n13900000002", {NUM, "13900000002"}},
        {"+86 13800000001 / 0086-139-0000-0002", {NUM, "13900000002"}},
        {"13800000001.0", {NUM}},  // the full stop separates
        {"138.0000.0001", {}},
        {"+0086 13800000001", {NUM}},
        {"010-88886666", {}},
        {"abc", {}},
        {"", {}},
        {std::monostate{}, {}},
        {0LL, {}},
        {13800000001.0, {NUM}},
        {"\xff\xfe"
         "13800000001",
         {}},
        {"\xff,13800000001", {NUM}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(split_phones(c.raw), c.want) << describe(c.raw);
    }
}

TEST(LooseList, SplitsWithoutJudgingTheForm)
{
    const struct {
        std::string raw;
        Phones want;
    } cases[] = {
        {"138 0000 0001", {NUM}},
        {"010-8888 6666", {"01088886666"}},
        {"13800000001 13900000002", {NUM, "13900000002"}},  // 22 characters compacted: two entries
        {"+86 138-0000-0001", {"+8613800000001"}},          // no prefix removal, no NFKC
        {"１３８", {"１３８"}},
        {"abc", {"abc"}},
        {"a，b/a", {"a", "b"}},
        {"( ),13800000001", {NUM}},
        {"13800000001 13900000002 abc；0755-1234567", {NUM, "13900000002", "abc", "07551234567"}},
        {"138.0000.0001", {"138", "0000", "0001"}},
        {"", {}},
        {" \u3000 ", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(loose_list(c.raw), c.want) << c.raw;
    }
}

TEST(PlanPhones, MainsThenOthersWithoutRepeats)
{
    const struct {
        std::string phone;
        std::string other;
        bool enabled;
        Phones mains;
        Phones others;
    } cases[] = {
        {NUM, "13800000001、13900000002", true, {NUM}, {"13900000002"}},
        {"13800000001 13900000002", "13900000002", true, {NUM, "13900000002"}, {}},
        {"", "13900000002", true, {}, {"13900000002"}},
        {"abc", "", true, {}, {}},
        {"", "", true, {}, {}},
        {"abc", "", false, {"abc"}, {}},
        {"+86 138-0000-0001", "+8613800000001/010-88886666", false, {"+8613800000001"}, {"01088886666"}},
        {"", "", false, {}, {}},
    };
    for (const auto& c : cases) {
        const PhonePlan plan = plan_phones(c.phone, c.other, c.enabled);
        EXPECT_EQ(plan.mains, c.mains) << c.phone << " | " << c.other << " | " << c.enabled;
        EXPECT_EQ(plan.others, c.others) << c.phone << " | " << c.other << " | " << c.enabled;
        EXPECT_EQ(static_cast<bool>(plan), !c.mains.empty() || !c.others.empty());
    }
}

TEST(PlanPhones, DerivedValuesAndRowForm)
{
    model::Row row{{.phone = "13900000002", .other_phones = "13800000001，13900000002"}, 1};
    const PhonePlan plan = plan_phones(row);
    EXPECT_EQ(plan.main(), "13900000002");
    EXPECT_EQ(plan.all(), (Phones{"13900000002", NUM}));
    EXPECT_FALSE(plan.empty());

    row.phone.clear();
    const PhonePlan others_only = plan_phones(row);
    EXPECT_EQ(others_only.main(), std::nullopt);
    EXPECT_EQ(others_only.all(), (Phones{NUM, "13900000002"}));

    row.other_phones = "abc";
    EXPECT_FALSE(plan_phones(row));
    EXPECT_EQ(plan_phones(row, false).all(), (Phones{"abc"}));
}

TEST(DuplicateChecker, ClaimsEachNumberOnce)
{
    DuplicateChecker checker;
    EXPECT_FALSE(checker.all_used({}));

    EXPECT_EQ(checker.claim({"", NUM}), NUM);
    EXPECT_TRUE(checker.used.contains(NUM));
    EXPECT_EQ(checker.claim({"", NUM}), std::nullopt);
    EXPECT_EQ(checker.used.size(), 1u);

    EXPECT_EQ(checker.claim({NUM, "13900000002"}), "13900000002");
    EXPECT_EQ(checker.claim({}), std::nullopt);
    EXPECT_EQ(checker.used.size(), 2u);

    EXPECT_TRUE(checker.all_used({NUM, "", "13900000002"}));
    EXPECT_FALSE(checker.all_used({NUM, "13700000003"}));
    EXPECT_FALSE(checker.all_used({}));

    checker.used.erase(NUM);  // a redone row gives its numbers back
    EXPECT_EQ(checker.claim({NUM}), NUM);
}

TEST(Fill, PlaceholdersAndHyphenBetweenNumbers)
{
    const TemplateValues values{{"姓名", "张三"}, {"电话", NUM}, {"公司", ""}, {"当天日期", "20261103"},
                                {"年", "2026"},   {"月", "3"},   {"日", "05"}, {"空", ""}};
    const struct {
        std::string tmpl;
        std::string want;
    } cases[] = {
        {"{年}{月}{日}", "2026-3-05"},
        {"{当天日期}", "20261103"},
        {"{电话} {当天日期}", "13800000001 20261103"},
        {"{电话}{公司}{当天日期}", "13800000001-20261103"},  // an empty value does not separate
        {"{电话}{空}{缺}{当天日期}", "13800000001{缺}20261103"},
        {"{电话}{姓名}{当天日期}", "13800000001张三20261103"},
        {"{未知}", "{未知}"},
        {"{{姓名}}", "{张三}"},
        {"{}{姓名", "{}{姓名"},
        {"}{姓名}{", "}张三{"},
        {"  客户 {姓名}  ", "客户 张三"},
        {"{公司}", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(detail::fill_template(c.tmpl, values), c.want) << c.tmpl;
    }
    EXPECT_EQ(detail::fill_template("{电话}{电话}", {{"电话", NUM}}), "13800000001-13800000001");
    EXPECT_EQ(detail::fill_template("{姓名}{电话}", {}), "{姓名}{电话}");
}

struct RemarkCase {
    std::string tmpl;
    std::string name;
    std::string company;
    int max_len;
    std::string want;
};

TEST(BuildRemark, ShortensCompanyThenDateThenCuts)
{
    const std::string t(DEFAULT_REMARK_TEMPLATE);
    const std::string long_company = "一二三四五六七八九十甲乙丙丁戊";  // 15 characters
    std::string name20;
    for (int i = 0; i < 20; ++i) {
        name20 += "名";
    }
    const RemarkCase cases[] = {
        {t, "张三", "天津保底科技", 32, "客户张三13800000001天津保底科技20261103"},
        {t, "", "", 32, "客户13800000001-20261103"},
        // room 32 - 24 = 8: the company keeps its first 8 characters
        {t, "张三", long_company, 32, "客户张三13800000001一二三四五六七八20261103"},
        // even without a company the text is too long: drop the date, keep the company
        {t, name20, "ABC", 40, "客户" + name20 + "13800000001ABC"},
        // ... and cut when that is still too long
        {t, name20, "ABC", 32, utils::take("客户" + name20 + "13800000001ABC", 32)},
        {"{姓名}备注{电话}", name20, "ABC", 8, "名名名名名名名名"},
        {"{未知}{姓名}", "张三", "", 32, "{未知}张三"},
        {"{电话} {当天日期}", "", "", 32, "13800000001 20261103"},
        {"{年}{月}{日}", "", "", 32, "2026-11-03"},
        // Control and direction characters never reach the remark.
        {t, "\u202e张三\n", "甲\u200b公司\t", 32, "客户张三13800000001甲公司20261103"},
        // The cut never splits an emoji sequence: the family (7 code points)
        // does not fit whole in the room of 5 and is left out.
        {"{姓名}{公司}", "张三", "AB\U0001F468\u200D\U0001F469\u200D\U0001F467", 8, "张三AB"},
        {"{姓名}{公司}", "张三", "\U0001F1E8\U0001F1F3\U0001F1E8\U0001F1F3", 5, "张三\U0001F1E8\U0001F1F3"},
        {"{姓名}", "e\u0301e\u0301e\u0301", "", 5, "e\u0301e\u0301"},
    };
    for (const auto& c : cases) {
        const std::string got = build_remark(c.tmpl, c.name, NUM, c.company, "20261103", c.max_len);
        EXPECT_EQ(got, c.want) << c.tmpl << " | " << c.name << " | " << c.company << " | " << c.max_len;
        EXPECT_LE(utils::length(got), static_cast<std::size_t>(c.max_len));
    }
    EXPECT_EQ(utils::length(build_remark(t, "张三", NUM, long_company, "20261103")), 31u);
}

TEST(BuildRemark, DigitCompanyBetweenNumbersNeverExceedsLimit)
{
    const std::string t(DEFAULT_REMARK_TEMPLATE);
    // Without a company the text is 24 characters. An all-digit cut gains a
    // hyphen on each side, so the cut is one character shorter than the room.
    const RemarkCase cases[] = {
        {t, "张三", "12345", 26, "客户张三13800000001-1-20261103"},
        {t, "张三", "12345", 28, "客户张三13800000001-123-20261103"},
        // room 1 cannot hold a digit and its hyphen: the date goes instead
        {t, "张三", "12345", 25, "客户张三13800000001-12345"},
        // letters need no hyphen: the whole room is used
        {t, "张三", "AB345", 26, "客户张三13800000001AB20261103"},
    };
    for (const auto& c : cases) {
        const std::string got = build_remark(c.tmpl, c.name, NUM, c.company, "20261103", c.max_len);
        EXPECT_EQ(got, c.want) << c.company << " | " << c.max_len;
    }
}

TEST(BuildRemark, AlwaysWithinLimitAndTotal)
{
    const std::string templates[] = {std::string(DEFAULT_REMARK_TEMPLATE), "{公司}{电话}{年}{月}{日}", "{电话}{公司}",
                                     "{姓名}{未知}{当天日期}", "客户"};
    const std::string names[] = {"", "张三", "欧阳一二三四五六七八九十甲乙丙丁戊己庚辛", "\xff\xfe"};
    const std::string companies[] = {"", "12345678", "天津保底科技", "ABC123", "\xe4\xb8"};
    for (const auto& t : templates) {
        for (const auto& n : names) {
            for (const auto& co : companies) {
                for (int max_len = -1; max_len <= 60; ++max_len) {
                    const std::string got = build_remark(t, n, NUM, co, "20261103", max_len);
                    ASSERT_LE(utils::length(got), static_cast<std::size_t>(std::max(max_len, 0)))
                        << t << " | " << n << " | " << co << " | " << max_len << " -> " << got;
                }
            }
        }
    }
}

TEST(BuildRemark, DateFromClockAndPlaceholderForms)
{
    utils::FakeClock clock(utils::from_local(2026, 3, 5, 23, 59));
    EXPECT_EQ(build_remark(DEFAULT_REMARK_TEMPLATE, "", NUM, "", std::nullopt, 32, clock), "客户13800000001-20260305");
    EXPECT_EQ(build_remark("{年}{月}{日}", "", "", "", std::nullopt, 32, clock), "2026-3-05");
    EXPECT_EQ(build_remark("{年}年{月}月{日}日", "", "", "", "20261103"), "2026年11月03日");
    // a malformed date is used as far as it goes, never thrown on
    EXPECT_EQ(build_remark("{年}/{月}/{日}", "", "", "", "2026"), "2026//");
    EXPECT_EQ(build_remark("{月}", "", "", "", "2026ab01"), "ab");
}

TEST(ShortCompany, DropsLegalFormAndCityMarkers)
{
    const struct {
        std::string raw;
        std::string want;
    } cases[] = {
        {"北京市某某科技有限公司", "北京某某科技"},
        {"深圳市南山区某某科技有限公司", "深圳南山某某科技"},
        // The second place name is looked for after the first.
        {"上海市市北区某某", "上海市北某某"},
        {"北京市市辖区某某", "北京市辖某某"},
        {"苏州市吴中区木渎镇某某", "苏州吴中木渎镇某某"},
        {"北京市市场监管", "北京市场监管"},
        {"天津市保底科技有限责任公司", "天津保底科技"},
        {"北京市场营销有限公司", "北京市场营销"},
        {"上海市民生服务股份有限公司", "上海市民生服务"},
        {"广州市贸易行", "广州市贸易行"},
        {"某某超市有限公司", "某某超市"},
        {"有限公司", "有限公司"},
        {"张三个体工商户", "张三"},
        {"  香港區某某  ", "香港某某"},
        {"一二三四五六市科技", "一二三四五六科技"},
        {"一二三四五六七市科技", "一二三四五六七市科技"},  // a place name has at most 6 characters
        {"ABC市科技", "ABC市科技"},
        {"市区某某", "市区某某"},  // one character before 市 is no place name
        {"", ""},
        {"\xff", "\xef\xbf\xbd"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(short_company(c.raw), c.want) << c.raw;
    }
}

}  // namespace
}  // namespace nivora::validate
