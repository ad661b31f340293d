#include "ui/status_panel.h"

#include "ui/qt_support.h"
#include "ui/theme.h"

#include <QFontMetricsF>
#include <gtest/gtest.h>

namespace nivora::ui {
namespace {

class StatusPanelTest : public ::testing::Test {
protected:
    // The application must exist before the panel.
    QApplication& qt = test::qt_app();
    StatusPanel panel;
};

TEST_F(StatusPanelTest, ResetShowsIdleAndZero)
{
    panel.set("today", "");
    EXPECT_EQ(panel.text("today"), "—");
    panel.set("state", "运行中");
    panel.reset();
    EXPECT_EQ(panel.text("state"), "空闲");
    EXPECT_EQ(panel.color("state"), theme::STATE_IDLE);
    EXPECT_EQ(panel.text("today"), "0");
    EXPECT_EQ(panel.text("action"), "—");
}

TEST_F(StatusPanelTest, RowsStayFoldedUntilTheyHaveSomethingToSay)
{
    // Idle: only the state, so a small screen keeps the settings in view.
    for (const auto& row : ROWS) {
        EXPECT_EQ(panel.row_shown(std::string(row.key)), row.key == "state") << row.key;
    }
    panel.set("verify", "—");
    EXPECT_FALSE(panel.row_shown("verify"));
    panel.set("verify", "主号 13800000001");
    panel.set("today", "0");
    EXPECT_TRUE(panel.row_shown("verify"));
    EXPECT_TRUE(panel.row_shown("today"));
    // Once shown, a row stays so the panel does not jump during a run.
    panel.set("verify", "—");
    EXPECT_TRUE(panel.row_shown("verify"));
    panel.reset();
    EXPECT_FALSE(panel.row_shown("verify"));
}

TEST_F(StatusPanelTest, StateColours)
{
    const std::pair<const char*, const char*> cases[] = {
        {"空闲", theme::STATE_IDLE},
        {"运行中", theme::STATE_RUNNING},
        {"已暂停", theme::STATE_PAUSED},
        {"保存失败", theme::STATE_FAILED},
        {"已停止", theme::STATE_FAILED},
        {"等待协助", theme::TEXT},
        {"", theme::TEXT},
    };
    for (const auto& [state, colour] : cases) {
        panel.set("state", state);
        EXPECT_EQ(panel.color("state"), colour) << state;
    }
    EXPECT_EQ(panel.text("state"), "—");
}

TEST_F(StatusPanelTest, UnknownKeyChangesNothing)
{
    panel.set_many({{"nonsense", "x"}, {"progress", "第 1 / 3 条"}});
    EXPECT_EQ(panel.text("progress"), "第 1 / 3 条");
}

TEST_F(StatusPanelTest, RowGrowsByWholeLinesAndShrinksBack)
{
    const int wrap = panel.wrap_width();
    const QFontMetricsF metrics(theme::font(theme::BODY));
    QString text;
    while (metrics.horizontalAdvance(text) <= 2.2 * wrap) {
        text += "号码13800138000、";
    }
    panel.set("verify", text.toStdString());
    EXPECT_EQ(panel.row_height("verify"), 58);
    panel.set("verify", "—");
    EXPECT_EQ(panel.row_height("verify"), 20);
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
