#include "ui/params_panel.h"

#include "ui/qt_support.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <gtest/gtest.h>

namespace nivora::ui {
namespace {

class ParamsPanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::qt_app();
        panel = std::make_unique<ParamsPanel>(nullptr, [this] { ++changes; });
        panel->set_values(data::Settings{});
    }
    std::vector<std::string> errors_for(const char* lo, const char* hi, const char* limit, const char* remark)
    {
        panel->interval_min()->setCurrentText(QString::fromUtf8(lo));
        panel->interval_max()->setCurrentText(QString::fromUtf8(hi));
        panel->daily_limit()->setText(QString::fromUtf8(limit));
        panel->remark()->setText(QString::fromUtf8(remark));
        return panel->get_values().second;
    }
    int changes = 0;
    std::unique_ptr<ParamsPanel> panel;
};

TEST_F(ParamsPanelTest, ReadingRulesAndErrors)
{
    struct Case {
        const char* lo;
        const char* hi;
        const char* limit;
        const char* remark;
        std::vector<std::string> errors;
        int want_lo;
        int want_hi;
        int want_limit;
    };
    const Case cases[] = {
        {"20", "70", "", "{姓名}", {}, 20, 70, 0},
        {"20", "70", "0", "{姓名}", {}, 20, 70, 0},
        {"20", "70", " 150 ", "{姓名}", {}, 20, 70, 150},
        {"20", "70", "abc", "{姓名}", {"申请个数上限必须是数字"}, 20, 70, 0},
        {"\uFF13\uFF10", "70", "", "{姓名}", {}, 30, 70, 0},
        {"700", "600", "", "{姓名}", {"间隔下限需在 5~600 之间"}, 600, 600, 0},
        {"-5", "70", "", "{姓名}", {"间隔下限需在 5~600 之间"}, 5, 70, 0},
        {"90", "30", "", "{姓名}", {"间隔下限不能大于上限"}, 90, 30, 0},
        {"x",
         "70",
         "20000",
         "  ",
         {"间隔下限必须是数字", "申请个数上限需在 0~10000 之间", "备注模板不能为空"},
         5,
         70,
         10000},
    };
    for (const auto& c : cases) {
        const auto errors = errors_for(c.lo, c.hi, c.limit, c.remark);
        EXPECT_EQ(errors, c.errors) << c.lo << " " << c.hi << " " << c.limit;
        const ParamValues v = panel->get_values().first;
        EXPECT_EQ(v.interval_min, c.want_lo) << c.lo;
        EXPECT_EQ(v.interval_max, c.want_hi) << c.hi;
        EXPECT_EQ(v.daily_limit, c.want_limit) << c.limit;
    }
}

TEST_F(ParamsPanelTest, TextsAsTypedOrDefaulted)
{
    panel->greeting()->setText("  你好  ");
    panel->tag()->setText("   ");
    panel->feedback()->setCurrentText("");
    panel->use_tag()->setCurrentText("开");
    panel->remark()->setText("  {公司}  ");
    const ParamValues v = panel->get_values().first;
    EXPECT_EQ(v.greeting_text, "  你好  ");
    EXPECT_EQ(v.tag, "客户");
    EXPECT_EQ(v.status_feedback, "文件传输助手");
    EXPECT_FALSE(v.use_tag);
    EXPECT_EQ(v.remark_template, "{公司}");
}

TEST_F(ParamsPanelTest, SetValuesFillsWithoutReportingChanges)
{
    data::Settings s;
    s.daily_limit = 0;
    s.tag = "";
    s.use_tag = false;
    s.status_feedback = "关闭";
    panel->set_values(s);
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(panel->daily_limit()->text().isEmpty());
    EXPECT_EQ(panel->daily_limit()->placeholderText(), "留空 = 不限");
    EXPECT_EQ(panel->tag()->text(), "客户");
    EXPECT_FALSE(panel->tag()->isEnabled());
    EXPECT_EQ(panel->tag_hint()->text(), "不加标签");
    EXPECT_EQ(panel->feedback_hint()->text(), "关闭后不发送进度消息");
    // The greyed tag is still read back.
    EXPECT_EQ(panel->get_values().first.tag, "客户");
}

TEST_F(ParamsPanelTest, TagToggleAndFeedbackChoiceReportChanges)
{
    panel->use_tag()->setCurrentIndex(1);
    Q_EMIT panel->use_tag()->activated(1);
    EXPECT_FALSE(panel->tag()->isEnabled());
    EXPECT_EQ(panel->tag_hint()->text(), "不加标签");
    panel->feedback()->setCurrentIndex(1);
    Q_EMIT panel->feedback()->activated(1);
    EXPECT_EQ(panel->feedback_hint()->text(), "关闭后不发送进度消息");
    EXPECT_EQ(changes, 2);
}

TEST_F(ParamsPanelTest, PlaceholderGoesToTheCursor)
{
    panel->remark()->setText("客户公司");
    panel->remark()->setCursorPosition(2);
    panel->insert_placeholder("{电话}");
    EXPECT_EQ(panel->remark()->text(), "客户{电话}公司");
    EXPECT_EQ(panel->remark()->cursorPosition(), 6);
    EXPECT_EQ(changes, 1);
}

TEST(ToInt, DigitsOfAnyScriptAndBounds)
{
    std::vector<std::string> errors;
    EXPECT_EQ(detail::read_int_in_range("\uFF15\uFF10", errors, "间隔上限", 5, 600), 50);
    EXPECT_EQ(detail::read_int_in_range("+7", errors, "间隔上限", 5, 600), 7);
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(detail::read_int_in_range("99999999999999999999", errors, "间隔上限", 5, 600), 600);
    EXPECT_EQ(detail::read_int_in_range("", errors, "间隔上限", 5, 600), 5);
    EXPECT_EQ(detail::read_int_in_range("1.5", errors, "间隔上限", 5, 600), 5);
    EXPECT_EQ(errors,
              (std::vector<std::string>{"间隔上限需在 5~600 之间", "间隔上限必须是数字", "间隔上限必须是数字"}));
}

}  // namespace
}  // namespace nivora::ui
