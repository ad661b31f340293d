#include "core/run_words.h"

#include <gtest/gtest.h>

namespace nivora::core {
namespace {

TEST(RunWords, APauseSaysItsMessageOrTheWordsOfItsCause)
{
    const struct {
        PauseReason reason;
        const char* action;
    } cases[] = {
        {{PauseCause::USER}, "已暂停：用户暂停"},
        {{PauseCause::STOPPED}, "已暂停：用户停止"},
        {{PauseCause::CLOSING}, "已暂停：退出时主动停止"},
        {{PauseCause::ENVIRONMENT, "没找到微信主窗口，请先打开并登录微信"},
         "已暂停：没找到微信主窗口，请先打开并登录微信"},
        // A save failure says what to do and nothing before it.
        {{PauseCause::SAVE_FAILED, "保存失败：请先关闭 data 文件夹里的 Excel 表，再点「继续」重试"},
         "保存失败：请先关闭 data 文件夹里的 Excel 表，再点「继续」重试"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pause_action_words(c.reason), c.action);
    }
}

TEST(RunWords, TodaysCountSplitsOnlyWhenSomeWereFriendsAlready)
{
    EXPECT_EQ(today_words({.success = 16, .sent = 16}), "16");
    EXPECT_EQ(today_words({.success = 20, .sent = 16}), "20（已发送申请 16，已是好友 4）");
    EXPECT_EQ(sent_against_limit_words(16, 24), "已发送申请 16 / 24");
}

TEST(RunWords, TheSummaryNamesTheSendsAndEveryOutcomeThatOccurred)
{
    EXPECT_EQ(summary_words({}), "本轮：已发送申请 0");
    EXPECT_EQ(summary_words({.sent = 16, .friends = 4, .not_found = 3, .bad_number = 2, .failed = 1, .skipped = 5}),
              "本轮：已发送申请 16，已是好友 4，搜索不到 3，号码有误 2，失败 1，跳过 5");
    EXPECT_EQ(summary_words({.sent = 2, .skipped = 1}), "本轮：已发送申请 2，跳过 1");
}

TEST(RunWords, TheEndOfABatchInWords)
{
    EXPECT_EQ(end_words({.end = BatchEnd::ALL_DONE}), "全部处理完毕");
    EXPECT_EQ(end_words({.end = BatchEnd::DAILY_LIMIT, .today = {.success = 30, .sent = 24}, .daily_limit = 24}),
              "今日已发送 24 条申请，达到上限 24 条，已自动停止；第二天或调高上限后点「开始」继续");
    EXPECT_EQ(end_words({.end = BatchEnd::AT_LIMIT_AT_START, .today = {.success = 24, .sent = 24}, .daily_limit = 24}),
              "今日已发送 24 条申请，达到上限 24 条，不再发送");
}

}  // namespace
}  // namespace nivora::core
