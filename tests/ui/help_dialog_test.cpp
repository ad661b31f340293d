#include "ui/help_dialog.h"

#include "data/excel_io.h"
#include "ui/dialog_flows.h"
#include "ui/params_panel.h"
#include "ui/run_dialog.h"
#include "ui/usage_help.h"
#include "window_fixture.h"

#include <QLabel>
#include <QPushButton>

namespace nivora::ui::test {
namespace {

class HelpDialogTest : public WindowTest {
protected:
    QString usage_text() const
    {
        RunDialog* d = app->flows().help.dialog();
        auto* label = d == nullptr ? nullptr : d->findChild<QLabel*>("usageHelp");
        return label == nullptr ? QString() : label->text();
    }
};

TEST_F(HelpDialogTest, TheQuestionMarkExplainsTheBatchTheTablesTheStatesF9AndTheFiles)
{
    app->flows().help.show();
    ASSERT_NE(app->flows().help.dialog(), nullptr);
    EXPECT_EQ(app->flows().help.dialog()->heading_text(), "使用说明");
    const QString help = usage_text();

    // Every table under the name it has on disk, every state as the panel shows it,
    // and the buttons under their own words.
    std::vector<std::string> named;
    for (const std::string_view name : {data::INPUT_NAME, data::TEMP_NAME, data::OUTPUT_NAME, data::FAILED_NAME}) {
        named.emplace_back(name);
    }
    for (const char* more : {"历史数据", "已导入", "config.json", "checkpoint.json", "logs", "F9"}) {
        named.push_back(more);
    }
    for (const char* state : {"空闲", "运行中", "已暂停", "等待协助", "保存失败", "已停止"}) {
        named.push_back(std::string(state) + "：");
    }
    for (const char* button :
         {BUTTON_STATES[0].start_text, BUTTON_STATES[2].start_text, PAUSE_TEXT, "录入数据", "临时添加数据"}) {
        named.push_back(std::string("「") + button + "」");
    }
    for (const auto& n : named) {
        EXPECT_NE(help.indexOf(QString::fromStdString(n).toHtmlEscaped()), -1) << n;
    }
    EXPECT_NE(help.indexOf(QString::fromStdString(utils::path_text(utils::app_dir())).toHtmlEscaped()), -1)
        << "the program's folder as it is on this PC";
    // The panel's buttons really carry the words the help uses.
    std::vector<QString> panel_buttons;
    for (auto* b : app->params_panel()->findChildren<QPushButton*>()) {
        panel_buttons.push_back(b->text());
    }
    for (const QString word : {"录入数据", "临时添加数据"}) {
        EXPECT_NE(std::find(panel_buttons.begin(), panel_buttons.end(), word), panel_buttons.end())
            << word.toStdString();
    }

    // One dialog; the self-check part is still there.
    RunDialog* first = app->flows().help.dialog();
    app->flows().help.show();
    EXPECT_EQ(app->flows().help.dialog(), first);
    ASSERT_NE(app->flows().help.check_text(), nullptr);
    EXPECT_EQ(app->flows().help.check_text()->text(), SELF_CHECK_TEXT);
    ASSERT_TRUE(first->press("关闭"));
    EXPECT_EQ(app->flows().help.dialog(), nullptr);
}

TEST_F(HelpDialogTest, EverySectionHasLinesAndNoLineIsEmptyInTheMiddle)
{
    for (const HelpSection& s : USAGE_HELP) {
        EXPECT_FALSE(s.title.empty());
        EXPECT_FALSE(s.lines[0].empty()) << s.title;
        bool ended = false;
        for (const std::string_view line : s.lines) {
            EXPECT_FALSE(ended && !line.empty()) << s.title << ": a line after the end is never shown";
            ended = ended || line.empty();
        }
    }
}

}  // namespace
}  // namespace nivora::ui::test
