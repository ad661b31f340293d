#include "ui/before_start.h"

#include "data/ledger.h"
#include "model/checkpoint.h"
#include "ui/first_start.h"
#include "ui/params_panel.h"
#include "window_fixture.h"

#include <QLabel>
#include <QPushButton>

namespace nivora::ui::test {
namespace {

namespace fs = std::filesystem;

std::string phone_of(int i) { return "1380000" + std::to_string(1000 + i); }

std::vector<data::InputRecord> contacts(int n)
{
    std::vector<data::InputRecord> rows;
    for (int i = 1; i <= n; ++i) {
        rows.push_back({.name = "客户" + std::to_string(i), .phone = phone_of(i)});
    }
    return rows;
}

class BeforeStartTest : public WindowTest {
protected:
    // An earlier session stopped a batch of `n` rows with `done` rows recorded.
    void leave_unfinished(int n, int done)
    {
        write_input(contacts(n));
        data::OutputWriter out(output());
        for (int i = 1; i <= done; ++i) {
            model::Row row;
            row.index = i;
            row.name = "客户" + std::to_string(i);
            row.phone = phone_of(i);
            row.set_state(model::Status::SUCCESS_SENT);
            out.add(row);
        }
        model::Checkpoint c = model::new_batch(n, clock);
        c.current_index = done + 1;
        c.status = model::BatchStatus::PAUSED;
        model::save(c, utils::checkpoint_path(), clock);
    }
};

TEST_F(BeforeStartTest, AnUnfinishedBatchIsToldAfterARestartAndStartTakesItUpThere)
{
    leave_unfinished(33, 11);
    open_window();
    EXPECT_EQ(action(), "上次第 12 / 33 条没跑完，点「开 始」从这里继续");
    EXPECT_EQ(app->status_panel()->text(StatusKey::STATE), "空闲");
    EXPECT_EQ(app->start_button()->text(), "开 始");

    // Rows added before Start are counted as the batch will count them.
    auto more = contacts(35);
    write_input(more);
    app->handle_pending_events();
    EXPECT_EQ(action(), "上次第 12 / 35 条没跑完，点「开 始」从这里继续");

    for (int i = 1; i <= 35; ++i) {
        wechat.directory[phone_of(i)] = "found";
    }
    run_batch();
    ASSERT_FALSE(wechat.searched.empty());
    EXPECT_EQ(wechat.searched.front(), phone_of(12));
    EXPECT_EQ(wechat.journal.size(), 24u) << "rows 12 to 35, each once";
}

TEST_F(BeforeStartTest, NothingIsSaidWithoutAnUnfinishedBatchAndALaterMessageIsNotReplaced)
{
    EXPECT_EQ(app->status_panel()->text(StatusKey::ACTION), EMPTY_VALUE);

    leave_unfinished(5, 2);
    model::Checkpoint finished = *model::load(utils::checkpoint_path());
    finished.status = model::BatchStatus::FINISHED;
    model::save(finished, utils::checkpoint_path(), clock);
    open_window();
    EXPECT_EQ(app->status_panel()->text(StatusKey::ACTION), EMPTY_VALUE) << "a finished batch is not taken up";

    finished.status = model::BatchStatus::PAUSED;
    model::save(finished, utils::checkpoint_path(), clock);
    open_window();
    EXPECT_EQ(action(), "上次第 3 / 5 条没跑完，点「开 始」从这里继续");
    // Emptying the table makes the next Start a new batch: the line goes.
    write_input({});
    app->handle_pending_events();
    EXPECT_EQ(app->status_panel()->text(StatusKey::ACTION), EMPTY_VALUE);
    // Another message stays where it is when the table changes again.
    app->status_panel()->set(StatusKey::ACTION, "已导入 9 条到输入数据");
    write_input(contacts(5));
    app->handle_pending_events();
    EXPECT_EQ(action(), "已导入 9 条到输入数据");

    EXPECT_EQ(resume_notice_text({.next_row = 6, .total = 5}),
              "上次那一轮的 5 条都处理过了，点「开 始」收尾（不会重复发送）");
}

TEST_F(BeforeStartTest, StartWithEmptyTablesSaysWhatToDoBeforeWeChatIsLookedAt)
{
    wechat.self_check_ok = false;
    app->on_start();
    EXPECT_EQ(app->state(), UiState::IDLE);
    EXPECT_EQ(app->run().scheduler(), nullptr);
    EXPECT_EQ(action(), "输入表里没有数据：先点「录入数据」填好名单，保存并关掉表格，再点「开 始」");
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].kind, "info");
    EXPECT_EQ(prompter.shown[0].title, "输入表里没有数据");
    EXPECT_EQ(prompter.shown[0].text,
              "「输入数据」表和「临时添加数据」表里都还没有联系人，没有可以添加的。\n\n"
              "点「录入数据」，把客户的公司、姓名、电话填进去，保存后关掉表格，再点「开 始」。\n"
              "也可以把现成的 Excel 名单放进 data 文件夹，程序会问你要不要导入。");

    // Rows in the temporary table alone are something to run.
    data::write_input_rows(temp(), {{.name = "急客户", .phone = "13900001111"}});
    wechat.self_check_ok = true;
    wechat.directory["13900001111"] = "found";
    run_batch();
    EXPECT_EQ(wechat.sent_to("13900001111"), 1);
}

TEST_F(BeforeStartTest, TheFirstStepsAreForSomeoneWhoHasNeverRunABatch)
{
    FirstStartGuide* guide = app->first_start_guide();
    EXPECT_FALSE(guide->isHidden());
    // The card names the button the way the parameters panel does.
    bool panel_has_it = false;
    for (auto* b : app->params_panel()->findChildren<QPushButton*>()) {
        panel_has_it = panel_has_it || b->text() == FIRST_START_BUTTON;
    }
    EXPECT_TRUE(panel_has_it);
    int named = 0;
    for (auto* b : guide->findChildren<QPushButton*>()) {
        EXPECT_EQ(b->text(), FIRST_START_BUTTON);
        ++named;
    }
    EXPECT_EQ(named, 1);
    EXPECT_NE(QString(FIRST_START_STEPS[0]).indexOf("「录入数据」"), -1);

    write_input(contacts(1));
    wechat.directory[phone_of(1)] = "found";
    run_batch();
    EXPECT_TRUE(data::read_input_rows(input()).empty()) << "the batch emptied the table";
    app->handle_pending_events();
    EXPECT_TRUE(guide->isHidden()) << "not after a finished batch";
    open_window();
    EXPECT_TRUE(app->first_start_guide()->isHidden()) << "nor after a restart";

    // A data folder brought from another PC: a ledger, no checkpoint.
    fs::remove(utils::checkpoint_path());
    open_window();
    EXPECT_TRUE(app->first_start_guide()->isHidden());
}

}  // namespace
}  // namespace nivora::ui::test
