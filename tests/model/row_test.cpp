#include "model/row.h"

#include <gtest/gtest.h>

namespace nivora::model {
namespace {

TEST(Status, LabelsRoundTripAndUnknownTextsGiveNothing)
{
    for (Status s : ALL_STATUSES) {
        EXPECT_EQ(status_from_label(label(s)), s) << label(s);
    }
    EXPECT_EQ(status_from_label("失败-操作中断"), Status::FAIL_INTERRUPT);
    EXPECT_EQ(status_from_label("已发送"), std::nullopt);
    EXPECT_EQ(status_from_label(" 已发送申请"), std::nullopt);
}

TEST(Status, FailureDecidesTheNotAddedLedger)
{
    struct Case {
        Status s;
        bool failure;
    } cases[] = {
        {Status::SKIP_NO_PHONE, true}, {Status::FAIL_INTERRUPT, true}, {Status::FAIL_OTHER, true},
        {Status::FAIL_CHECK, true},    {Status::FAIL_NOTFOUND, true},  {Status::FAIL_BADNUM, true},
        {Status::SKIP_DUP, false},     {Status::SUCCESS_SENT, false},  {Status::SUCCESS_FRIEND, false},
        {Status::PENDING, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(is_failure(c.s), c.failure) << label(c.s);
    }
}

TEST(Status, AppliedToAndConsumedTellAFriendFromASend)
{
    struct Case {
        Status s;
        bool maybe_sent;
        bool applied;
        bool consumed;
    } cases[] = {
        {Status::SUCCESS_SENT, false, true, true},    {Status::SUCCESS_FRIEND, false, false, true},
        {Status::FAIL_OTHER, true, true, true},       {Status::FAIL_OTHER, false, false, false},
        {Status::FAIL_NOTFOUND, false, false, false}, {Status::SKIP_DUP, false, false, false},
        {Status::FAIL_BADNUM, true, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(applied_to(c.s, c.maybe_sent), c.applied) << label(c.s) << c.maybe_sent;
        EXPECT_EQ(consumed(c.s, c.maybe_sent), c.consumed) << label(c.s) << c.maybe_sent;
    }
    EXPECT_TRUE(may_have_been_sent("微信提示操作频繁，可能已发送，请人工确认"));
    EXPECT_FALSE(may_have_been_sent("搜不到"));
}

TEST(Row, DisplayName)
{
    struct Case {
        const char* company;
        const char* name;
        int index;
        const char* want;
    } cases[] = {
        {"天津保底科技", "张三", 1, "天津保底科技 | 张三"},
        {"天津保底科技", "", 1, "天津保底科技"},
        {"", "张三", 1, "张三"},
        {"", "", 7, "第 7 行"},
    };
    for (const auto& c : cases) {
        Row r{{.company = c.company, .name = c.name}, c.index};
        EXPECT_EQ(r.display_name(), c.want);
    }
}

TEST(Row, KeyIgnoresBlanksOtherPhonesAndRemark)
{
    Row a{{.company = " 公司 ", .name = "张三\u3000", .phone = "\t13800000001", .other_phones = "139", .remark = "x"}};
    Row b{{.company = "公司", .name = "张三", .phone = "13800000001", .other_phones = "", .remark = "y"}};
    EXPECT_EQ(a.key(), b.key());
    b.phone = "13800000002";
    EXPECT_NE(a.key(), b.key());
}

TEST(Row, SetStateWithoutReasonKeepsTheEarlierReason)
{
    Row r;
    r.set_state(Status::FAIL_NOTFOUND, "搜索不到");
    r.set_state(Status::SUCCESS_SENT);
    EXPECT_EQ(r.state, Status::SUCCESS_SENT);
    EXPECT_EQ(r.fail_reason, "搜索不到");
    r.set_state(Status::FAIL_OTHER, "别的");
    EXPECT_EQ(r.fail_reason, "别的");
}

}  // namespace
}  // namespace nivora::model
