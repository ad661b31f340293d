#include "ui/team_card.h"

#include "ui/params_panel.h"
#include "ui/qt_support.h"
#include "ui/status_panel.h"
#include "ui/theme.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace nivora::ui {
namespace {

constexpr const char* STORED = "postgresql://sales:Pa55-word@db.team:5432/nivora";

class TeamCardTest : public ::testing::Test {
protected:
    QApplication& qt = test::qt_app();
};

TEST_F(TeamCardTest, ThePasswordIsNeverShownAndAnUntouchedMaskKeepsTheStoredAddress)
{
    TeamCard card;
    data::Settings s;
    s.team_database = STORED;
    s.team_member = "王'小明";
    card.set_values(s);
    EXPECT_EQ(card.address()->text().toStdString(), "postgresql://sales:***@db.team:5432/nivora");
    EXPECT_EQ(card.member()->text().toStdString(), "王'小明");

    data::Settings read;
    card.read_into(read);
    EXPECT_EQ(read.team_database, STORED);
    EXPECT_EQ(read.team_member, "王'小明");

    card.address()->setText("postgresql://sales@db2.team/nivora");
    card.read_into(read);
    EXPECT_EQ(read.team_database, "postgresql://sales@db2.team/nivora");
}

TEST_F(TeamCardTest, TestingTheConnectionShowsTheAnswerForWhatIsTyped)
{
    data::Settings tested;
    TeamCard card({}, [&](const data::Settings& s) {
        tested = s;
        return s.team_member == "李四" ? data::ConnectionCheck{true, "连接成功：团队今天已占用 3 个号码"}
                                       : data::ConnectionCheck{false, "团队数据库拒绝登录：用户名或密码不对"};
    });
    data::Settings s;
    s.team_database = STORED;
    card.set_values(s);
    const struct {
        const char* member;
        const char* says;
        const char* colour;
    } cases[] = {
        {"李四", "连接成功：团队今天已占用 3 个号码", theme::STATE_RUNNING},
        {"王五", "团队数据库拒绝登录：用户名或密码不对", theme::STATE_FAILED},
    };
    for (const auto& c : cases) {
        card.member()->setText(c.member);
        card.test_button()->click();
        ASSERT_TRUE(test::process_until([&] { return !card.testing(); }));
        test::process_until([&] { return card.test_button()->isEnabled(); });
        EXPECT_EQ(card.result()->text().toStdString(), c.says);
        EXPECT_TRUE(card.result()->styleSheet().contains(c.colour)) << c.member;
        EXPECT_EQ(tested.team_database, STORED);
    }
}

TEST_F(TeamCardTest, TheParamsPanelCarriesTheTeamSettingsAndRefusesANonDatabaseAddress)
{
    ParamsPanel panel;
    data::Settings s;
    s.team_database = STORED;
    s.team_member = "成员A";
    panel.set_values(s);
    auto [values, errors] = panel.get_values();
    EXPECT_TRUE(errors.empty());
    data::Settings back;
    values.apply_to(back);
    EXPECT_EQ(back.team_database, STORED);
    EXPECT_EQ(back.team_member, "成员A");

    panel.team_card()->address()->setText("db.team:5432");
    EXPECT_EQ(panel.get_values().second, std::vector<std::string>{"团队数据库地址应以 postgresql:// 开头"});
}

TEST_F(TeamCardTest, TheStatusPanelShowsTheTeamRowOnlyOnceItHasFigures)
{
    StatusPanel panel;
    panel.show();
    const auto row_visible = [&] {
        for (QLabel* l : panel.findChildren<QLabel*>()) {
            if (l->text() == "团队今日") {
                return l->isVisibleTo(&panel);
            }
        }
        return false;
    };
    EXPECT_FALSE(row_visible());
    panel.set(StatusKey::TEAM, "团队今日：已占用 4，已发送 3，同事已加跳过 1");
    EXPECT_TRUE(row_visible());
    EXPECT_EQ(panel.text(StatusKey::TEAM).toStdString(), "团队今日：已占用 4，已发送 3，同事已加跳过 1");
    panel.reset();
    EXPECT_FALSE(row_visible());
}

}  // namespace
}  // namespace nivora::ui
