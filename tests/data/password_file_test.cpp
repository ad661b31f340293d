// A database password typed into the settings goes to libpq's password file,
// never into config.json.
#include "data/password_file.h"

#include "data/config.h"
#include "utils/paths.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace nivora::data {
namespace {

namespace fs = std::filesystem;

TEST(PasswordFile, AnAddressIsSplitIntoTheAddressWithoutItAndTheLinesLibpqMatches)
{
    const struct {
        const char* uri;
        const char* address;
        std::vector<std::string> lines;
    } cases[] = {
        {"postgresql://sales:Pa55-word@db.team:5432/nivora",
         "postgresql://sales@db.team:5432/nivora",
         {"db.team:5432:nivora:sales:Pa55-word"}},
        {"postgresql://db.team/nivora?user=sales&password=x%40y&sslmode=require",
         "postgresql://db.team/nivora?user=sales&sslmode=require",
         {"db.team:5432:nivora:sales:x@y"}},
        {"postgresql://bob@db/team?password=pw&sslmode=require",
         "postgresql://bob@db/team?sslmode=require",
         {"db:5432:team:bob:pw"}},
        // Encoded characters arrive decoded, then escaped for the file.
        {"postgresql://sa%3Ales:p%40ss%3Aw%5Crd%20%E5%AF%86@db.team/%E5%9B%A2%E9%98%9F",
         "postgresql://sa%3Ales@db.team/%E5%9B%A2%E9%98%9F",
         {"db.team:5432:团队:sa\\:les:p@ss\\:w\\\\rd 密"}},
        {"postgresql://bob:pw@[::1]:6543/team", "postgresql://bob@[::1]:6543/team", {"\\:\\:1:6543:team:bob:pw"}},
        // What the address leaves out takes libpq's defaults.
        {"postgres://bob:pw@", "postgres://bob@", {"localhost:5432:bob:bob:pw"}},
        {"postgresql:///team?host=/run/pg&password=pw", "postgresql:///team?host=/run/pg", {"/run/pg:5432:team:*:pw"}},
        {"postgresql://bob:pw@h1:5433,h2/team",
         "postgresql://bob@h1:5433,h2/team",
         {"h1:5433:team:bob:pw", "h2:5432:team:bob:pw"}},
    };
    for (const auto& c : cases) {
        const auto split = split_database_password(c.uri);
        ASSERT_TRUE(split) << c.uri;
        EXPECT_EQ(split->address, c.address) << c.uri;
        EXPECT_EQ(without_database_password(c.uri), c.address) << c.uri;
        std::vector<std::string> lines;
        for (const PasswordEntry& e : split->entries) {
            lines.push_back(password_file_line(e));
        }
        EXPECT_EQ(lines, c.lines) << c.uri;
    }
    // No password: nothing for the file, and the address stays as typed (an empty one dropped).
    const std::pair<const char*, const char*> none[] = {
        {"postgresql://bob@db/team", "postgresql://bob@db/team"},
        {"postgresql://db/team?sslmode=require", "postgresql://db/team?sslmode=require"},
        {"postgresql://bob:@db/team", "postgresql://bob@db/team"},
        {"db.team:5432", "db.team:5432"},
        {"", ""},
    };
    for (const auto& [uri, address] : none) {
        EXPECT_FALSE(split_database_password(uri)) << uri;
        EXPECT_EQ(without_database_password(uri), address);
    }
}

TEST(PasswordFile, TheLineForTheSameConnectionIsReplacedAndEveryOtherLineKept)
{
    const std::string existing = "# team servers\n"
                                 "db.team:5432:nivora:sales:old\\:one\n"
                                 "db.team:5432:other:sales:keep-1\r\n"
                                 "\n"
                                 "*:*:*:*:fallback\n"
                                 "odd line without fields";
    const PasswordEntry entry{"db.team", "5432", "nivora", "sales", "new:pw\\x"};
    EXPECT_EQ(password_file_text(existing, {entry}), "db.team:5432:nivora:sales:new\\:pw\\\\x\n"
                                                     "# team servers\n"
                                                     "db.team:5432:other:sales:keep-1\r\n"
                                                     "\n"
                                                     "*:*:*:*:fallback\n"
                                                     "odd line without fields\n");
    // A host with ':' matches its escaped line.
    const PasswordEntry v6{"::1", "5432", "team", "bob", "b"};
    EXPECT_EQ(password_file_text("\\:\\:1:5432:team:bob:a\n::1:5432:team:bob:unescaped\n", {v6}),
              "\\:\\:1:5432:team:bob:b\n::1:5432:team:bob:unescaped\n");
}

TEST(PasswordFile, TheFileIsCreatedInItsFolderForItsOwnerOnly)
{
    test::TempDir dir;
    const fs::path file = dir / "postgresql" / "pgpass.conf";
    store_passwords({{"db", "5432", "team", "bob", "one"}}, file);
    store_passwords({{"db", "5432", "team", "bob", "two"}, {"db", "5432", "team", "ann", "three"}}, file);
    EXPECT_EQ(test::read_text(file), "db:5432:team:bob:two\ndb:5432:team:ann:three\n");
    EXPECT_FALSE(fs::exists(dir / "postgresql" / "pgpass.conf.tmp"));
#ifndef _WIN32
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
#endif
    EXPECT_THROW(store_passwords({{"db", "5432", "team", "bob", "two\nlines"}}, file), std::runtime_error);
    EXPECT_EQ(test::read_text(file), "db:5432:team:bob:two\ndb:5432:team:ann:three\n");
}

TEST(PasswordFile, LibpqsPlaceIsPgpassfileOrTheHomeFolder)
{
    test::TempDir dir;
    {
        const test::ScopedEnv set("PGPASSFILE", utils::path_text(dir / "my pass"));
        EXPECT_EQ(password_file_path(), dir / "my pass");
    }
    const test::ScopedEnv unset("PGPASSFILE", "");
#ifdef _WIN32
    const test::ScopedEnv appdata("APPDATA", utils::path_text(dir.path()));
    EXPECT_EQ(password_file_path(), dir.path() / "postgresql" / "pgpass.conf");
#else
    const test::ScopedEnv home("HOME", utils::path_text(dir.path()));
    EXPECT_EQ(password_file_path(), dir.path() / ".pgpass");
#endif
}

TEST(PasswordFile, SavedSettingsKeepThePasswordOutOfConfigJsonAndMigrateAnOldFile)
{
    test::TempDir dir;
    const fs::path pgpass = dir / "pg" / "pgpass";
    const test::ScopedEnv env("PGPASSFILE", utils::path_text(pgpass));
    const fs::path config = dir / "config.json";

    // A file of the earlier build: still loads with its password, which the next save moves.
    test::write_text(config, R"({"team_database": "postgresql://sales:Old-Pw@db.team/nivora", "tag": "客户"})");
    Settings s = load(config);
    EXPECT_EQ(s.team_database, "postgresql://sales:Old-Pw@db.team/nivora");
    save(s, config);
    EXPECT_EQ(test::read_text(config).find("Old-Pw"), std::string::npos);
    EXPECT_EQ(load(config).team_database, "postgresql://sales@db.team/nivora");
    EXPECT_EQ(test::read_text(pgpass), "db.team:5432:nivora:sales:Old-Pw\n");

    s.team_database = "postgresql://sales@db.team/nivora?password=New%3APw";
    EXPECT_EQ(to_file_text(s).find("New"), std::string::npos);
    save(s, config);
    EXPECT_EQ(test::read_text(config).find("New"), std::string::npos);
    EXPECT_EQ(load(config).team_database, "postgresql://sales@db.team/nivora");
    EXPECT_EQ(test::read_text(pgpass), "db.team:5432:nivora:sales:New\\:Pw\n");
}

TEST(PasswordFile, APasswordFileThatCannotBeWrittenLeavesThePasswordOutOfConfigJsonToo)
{
    test::TempDir dir;
    test::write_text(dir / "blocker", "a file where a folder should be");
    const fs::path pgpass = dir / "blocker" / "pgpass";
    const test::ScopedEnv env("PGPASSFILE", utils::path_text(pgpass));
    EXPECT_TRUE(password_file_problem(pgpass));

    Settings s;
    s.team_database = "postgresql://sales:Pa55-word@db.team/nivora";
    s.tag = "老客户";
    const fs::path config = dir / "config.json";
    try {
        save(s, config);
        ADD_FAILURE() << "the save did not report the password it could not keep";
    } catch (const PasswordNotStored& e) {
        EXPECT_EQ(std::string(e.what()), password_not_stored_text(utils::path_text(pgpass)));
        EXPECT_NE(std::string(e.what()).find("密码没能存进密码文件"), std::string::npos);
        EXPECT_EQ(std::string(e.what()).find("Pa55-word"), std::string::npos);
    }
    const Settings back = load(config);
    EXPECT_EQ(back.team_database, "postgresql://sales@db.team/nivora");
    EXPECT_EQ(back.tag, "老客户");
    EXPECT_EQ(test::read_text(config).find("Pa55-word"), std::string::npos);
}

TEST(PasswordFile, AnAddressWithoutAPasswordWritesNoPasswordFile)
{
    test::TempDir dir;
    const test::ScopedEnv env("PGPASSFILE", utils::path_text(dir / "pgpass"));
    Settings s;
    s.team_database = "postgresql://sales@db.team/nivora";
    save(s, dir / "config.json");
    save(Settings{}, dir / "config.json");
    EXPECT_FALSE(fs::exists(dir / "pgpass"));
    EXPECT_FALSE(password_file_problem(dir / "pgpass"));
    EXPECT_FALSE(fs::exists(dir / "pgpass.tmp"));
}

}  // namespace
}  // namespace nivora::data
