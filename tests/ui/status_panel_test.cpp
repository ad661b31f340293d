#include "ui/status_panel.h"

#include "ui/qt_support.h"
#include "ui/theme.h"

#include <QFontMetricsF>
#include <QLabel>
#include <gtest/gtest.h>

namespace nivora::ui {
namespace {

using core::RunState;

class StatusPanelTest : public ::testing::Test {
protected:
    // The application must exist before the panel.
    QApplication& qt = test::qt_app();
    StatusPanel panel;

    // The label that shows a row's value.
    QLabel* value_label(StatusKey key) const
    {
        for (QLabel* l : panel.findChildren<QLabel*>()) {
            if (l->text() == panel.text(key) && l->height() == panel.row_height(key) && l->wordWrap()) {
                return l;
            }
        }
        return nullptr;
    }
};

TEST_F(StatusPanelTest, ResetShowsIdleAndZero)
{
    panel.set(StatusKey::TODAY, "");
    EXPECT_EQ(panel.text(StatusKey::TODAY), "—");
    panel.set_state(RunState::RUNNING);
    panel.reset();
    EXPECT_EQ(panel.text(StatusKey::STATE), "空闲");
    EXPECT_EQ(panel.color(StatusKey::STATE), theme::STATE_IDLE);
    EXPECT_EQ(panel.text(StatusKey::TODAY), "0");
    EXPECT_EQ(panel.text(StatusKey::ACTION), "—");
}

TEST_F(StatusPanelTest, RowsStayFoldedUntilTheyHaveSomethingToSay)
{
    // Idle: only the state, so a small screen keeps the settings in view.
    for (const auto& row : ROWS) {
        EXPECT_EQ(panel.row_shown(row.key), row.key == StatusKey::STATE) << row.title;
    }
    panel.set(StatusKey::VERIFY, "—");
    EXPECT_FALSE(panel.row_shown(StatusKey::VERIFY));
    panel.set(StatusKey::VERIFY, "主号 13800000001");
    panel.set(StatusKey::TODAY, "0");
    EXPECT_TRUE(panel.row_shown(StatusKey::VERIFY));
    EXPECT_TRUE(panel.row_shown(StatusKey::TODAY));
    // Once shown, a row stays so the panel does not jump during a run.
    panel.set(StatusKey::VERIFY, "—");
    EXPECT_TRUE(panel.row_shown(StatusKey::VERIFY));
    panel.reset();
    EXPECT_FALSE(panel.row_shown(StatusKey::VERIFY));
}

TEST_F(StatusPanelTest, StateWordsAndColours)
{
    const struct {
        RunState state;
        const char* words;
        const char* colour;
    } cases[] = {
        {RunState::IDLE, "空闲", theme::STATE_IDLE},        {RunState::RUNNING, "运行中", theme::STATE_RUNNING},
        {RunState::PAUSED, "已暂停", theme::STATE_PAUSED},  {RunState::SAVE_FAILED, "保存失败", theme::STATE_FAILED},
        {RunState::STOPPED, "已停止", theme::STATE_FAILED}, {RunState::AWAITING_HELP, "等待协助", theme::TEXT},
    };
    for (const auto& c : cases) {
        panel.set_state(c.state);
        EXPECT_EQ(panel.text(StatusKey::STATE), c.words) << c.words;
        EXPECT_EQ(panel.color(StatusKey::STATE), c.colour) << c.words;
    }
}

TEST_F(StatusPanelTest, AStatusReportIsShownInWords)
{
    panel.show_status({.action = core::PauseReason{core::PauseCause::USER},
                       .progress = "第 1 / 3 条",
                       .state = RunState::PAUSED,
                       .today = core::DailyCount{.success = 20, .sent = 16}});
    EXPECT_EQ(panel.text(StatusKey::ACTION), "已暂停：用户暂停");
    EXPECT_EQ(panel.text(StatusKey::PROGRESS), "第 1 / 3 条");
    EXPECT_EQ(panel.text(StatusKey::STATE), "已暂停");
    // Both counts of the day, so that the sends agree with the bar under the rows.
    EXPECT_EQ(panel.text(StatusKey::TODAY), "20（已发送申请 16，已是好友 4）");
    EXPECT_EQ(panel.text(StatusKey::CURRENT), "—") << "fields not set change nothing";

    const std::string message = "保存失败：输出结果.xlsx（请先关闭这个 Excel）。处理好后点「继续」重试";
    panel.show_status({.action = core::PauseReason{core::PauseCause::SAVE_FAILED, message},
                       .state = RunState::SAVE_FAILED,
                       .today = core::DailyCount{.success = 3, .sent = 3}});
    EXPECT_EQ(panel.text(StatusKey::ACTION).toStdString(), message) << "a save failure says what to do, no prefix";
    EXPECT_EQ(panel.color(StatusKey::STATE), theme::STATE_FAILED);
    EXPECT_EQ(panel.text(StatusKey::TODAY), "3") << "no friends: one number";
    panel.show_status({.action = "等待间隔 30 秒"});
    EXPECT_EQ(panel.text(StatusKey::ACTION), "等待间隔 30 秒");
}

TEST_F(StatusPanelTest, TheRowLinesOfTheLastBatchClearWithoutTouchingTheRest)
{
    panel.show_status({.action = "已导入 9 条到输入数据",
                       .current = "甲公司 | 张三",
                       .progress = "第 30 / 30 条",
                       .result = "已发送申请",
                       .state = RunState::IDLE,
                       .verify = "已发送：主号 13800000001"});
    panel.clear_row_lines();
    for (const StatusKey key : {StatusKey::PROGRESS, StatusKey::CURRENT, StatusKey::VERIFY, StatusKey::RESULT}) {
        EXPECT_EQ(panel.text(key), "—");
    }
    EXPECT_EQ(panel.text(StatusKey::ACTION), "已导入 9 条到输入数据");
    EXPECT_EQ(panel.text(StatusKey::STATE), "空闲");
}

TEST_F(StatusPanelTest, RowGrowsByWholeLinesAndShrinksBack)
{
    const int wrap = panel.wrap_width();
    const QFontMetricsF metrics(theme::font(theme::BODY));
    QString text;
    while (metrics.horizontalAdvance(text) <= 2.2 * wrap) {
        text += "号码13800138000、";
    }
    panel.set(StatusKey::VERIFY, text.toStdString());
    EXPECT_EQ(panel.row_height(StatusKey::VERIFY), 58);
    panel.set(StatusKey::VERIFY, "—");
    EXPECT_EQ(panel.row_height(StatusKey::VERIFY), 20);
}

// The verify line names the number under way, then the numbers tried: two
// short lines that together fit the width. Each needs a line of its own, at
// the default width and at 150 % (a panel 900 pixels wide).
TEST_F(StatusPanelTest, EveryLineOfTheVerifyTextIsShown)
{
    const std::string verify = "正在验证：其他号 13900000002\n已试：主号 13800000001 搜不到；其他号 13700000003 搜不到";
    for (const int wrap : {START_WRAP, detail::wrap_for_width(900, 1.5)}) {
        panel.rewrap(wrap + LABEL_W + 36);
        ASSERT_EQ(panel.wrap_width(), wrap);
        panel.set(StatusKey::VERIFY, verify);
        EXPECT_EQ(panel.row_height(StatusKey::VERIFY), 40) << "two lines at wrap " << wrap;
        QLabel* label = value_label(StatusKey::VERIFY);
        ASSERT_NE(label, nullptr);
        EXPECT_GE(label->height(), label->heightForWidth(wrap)) << "nothing cut at wrap " << wrap;
    }
    // A line too long for the width still wraps within its own line.
    const QFontMetricsF metrics(theme::font(theme::BODY));
    QString tried = "已试：";
    while (metrics.horizontalAdvance(tried) <= 1.5 * panel.wrap_width()) {
        tried += "主号 13800000001 搜不到；";
    }
    panel.set(StatusKey::VERIFY, "全部号码未成功\n" + tried.toStdString());
    EXPECT_EQ(panel.row_height(StatusKey::VERIFY), 3 * LINE_H + 4);
}

TEST_F(StatusPanelTest, RewrapOnlyForChangesOfEightOrMore)
{
    const int start = panel.wrap_width();
    panel.rewrap(start + LABEL_W + 36 + 7);
    EXPECT_EQ(panel.wrap_width(), start);
    panel.rewrap(start + LABEL_W + 36 + 8);
    EXPECT_EQ(panel.wrap_width(), start + 8);
}

TEST(StatusWrap, PhysicalWidthAtScale)
{
    EXPECT_EQ(detail::wrap_for_width(900, 1.5), 496);
    EXPECT_EQ(detail::wrap_for_width(150, 1.0), 120);
    EXPECT_EQ(detail::row_height_for(0, 520, true), 20);
    EXPECT_EQ(detail::row_height_for(100, 520, false), 22);
    EXPECT_EQ(detail::row_height_for(1100, 520, false), 58);
}

}  // namespace
}  // namespace nivora::ui
