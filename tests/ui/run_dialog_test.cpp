#include "ui/run_dialog.h"

#include "ui/attention.h"
#include "ui/dialog_flows.h"
#include "window_fixture.h"

namespace nivora::ui::test {
namespace {

class RunDialogTest : public WindowTest {};

// The window goes to the tray (hidden) or is minimised with the "+" help
// open; when it comes back, the help is there again, buttons and all.
TEST_F(RunDialogTest, TheHelpThatWaitsForTheUserComesBackWithTheWindow)
{
    app->show();
    app->set_state(UiState::RUNNING);
    app->events().put(core::NeedPlus{.rect = {0, 0, 10, 10}, .minutes = 10});
    app->handle_pending_events();
    RunDialog* help = app->flows().plus_help.dialog();
    ASSERT_NE(help, nullptr);
    ASSERT_TRUE(help->isVisible());

    const struct {
        const char* what;
        std::function<void()> away;
        std::function<void()> back;
    } ways[] = {
        {"tray and its icon", [&] { app->hide(); }, [&] { app->attention().bring_forward(); }},
        {"the dialog minimised with its window, then the tray",
         [&] {
             help->showMinimized();
             app->hide();
         },
         [&] { app->showNormal(); }},
        {"hidden with its window",
         [&] {
             help->hide();
             app->hide();
         },
         [&] { app->show(); }},
    };
    for (const auto& w : ways) {
        w.away();
        QCoreApplication::processEvents();
        w.back();
        QCoreApplication::processEvents();
        EXPECT_TRUE(help->isVisible()) << w.what;
        EXPECT_FALSE(help->isMinimized()) << w.what;
        EXPECT_EQ(app->flows().plus_help.dialog(), help) << w.what;
    }
    ASSERT_TRUE(help->press("暂停任务"));
    EXPECT_EQ(app->flows().plus_help.dialog(), nullptr);

    // A dialog the user has answered stays away.
    app->hide();
    app->show();
    QCoreApplication::processEvents();
    for (auto* d : app->findChildren<RunDialog*>()) {
        EXPECT_FALSE(d->isVisible()) << d->windowTitle().toStdString();
    }
}

}  // namespace
}  // namespace nivora::ui::test
