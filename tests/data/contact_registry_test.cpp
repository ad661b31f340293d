// The registry's settings and texts, in every build.
#include "data/contact_registry.h"

#include "data/config.h"
#include "data/team_registry.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace nivora::data {

TEST(DatabaseUri, PasswordsAreMaskedWhereverTheAddressIsShown)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"postgresql://bob:pa:ss@db.example:5432/team", "postgresql://bob:***@db.example:5432/team"},
        {"postgres://bob@db/team", "postgres://bob@db/team"},
        {"postgresql://db/team?user=bob&password=x%40y&sslmode=require",
         "postgresql://db/team?user=bob&password=***&sslmode=require"},
        {"postgresql://bob:secret@/team?host=/run/pg", "postgresql://bob:***@/team?host=/run/pg"},
        {"", ""},
    };
    for (const auto& [uri, masked] : cases) {
        EXPECT_EQ(mask_database_uri(uri), masked) << uri;
    }
}

TEST(TeamSettings, TheKeysRoundTripAndStayOutOfASinglePcFile)
{
    Settings s;
    EXPECT_EQ(to_json(s).count("team_database"), 0u);
    s.team_database = "postgresql://bob@db/team";
    s.team_member = "王'小明";
    const Settings back = normalize(to_json(s));
    EXPECT_EQ(back.team_database, s.team_database);
    EXPECT_EQ(back.team_member, "王'小明");
    EXPECT_EQ(team_member_name(back), "王'小明");
    s.team_member = "  ";
    EXPECT_FALSE(team_member_name(s).empty());
}

TEST(TeamSettings, ASinglePcGetsTheLocalRegistryThatGrantsEveryClaim)
{
    auto registry = open_contact_registry(Settings{}, "run");
    EXPECT_FALSE(registry->shared());
    EXPECT_TRUE(registry->claim("13800000001", "2026-12-16 09:00:00").granted);
    EXPECT_TRUE(registry->claim("13800000001", "2026-12-16 09:00:00").granted);
}

TEST(TeamSettings, ABuildWithoutTheTeamRegistrySaysSoInChinese)
{
    if (team_registry_available()) {
        GTEST_SKIP() << "this build has the team registry";
    }
    Settings s;
    s.team_database = "postgresql://bob:secret@db/team";
    try {
        open_contact_registry(s, "run");
        FAIL() << "the stand-in opened a registry";
    } catch (const RegistryRefused& e) {
        EXPECT_NE(std::string(e.what()).find("这个版本不含团队查重"), std::string::npos);
    }
}

}  // namespace nivora::data
