// The team registry against a real PostgreSQL server started for these tests.
#include "data/team_registry.h"

#include "data/config.h"
#include "utils/paths.h"

#include "support/pg_server.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <set>
#include <thread>

namespace nivora::data {
namespace {

using nivora::test::PgServer;

constexpr const char* AT = "2026-12-16 09:30:00";

class TeamRegistryTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server = new PgServer(); }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }

    void SetUp() override { uri = server->create_database("team_" + std::to_string(++databases)); }

    static inline PgServer* server = nullptr;
    static inline int databases = 0;
    std::string uri;
};

// A port that answers the first connection's SSL request with a stray byte and
// hangs up, as a server does for a moment while it starts or stops.
class OddListener {
public:
    OddListener()
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), len) != 0 || ::listen(fd_, 4) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
            throw std::runtime_error("no listening socket");
        }
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] {
            const int client = ::accept(fd_, nullptr, nullptr);
            if (client >= 0) {
                char request[8];
                [[maybe_unused]] const auto got = ::read(client, request, sizeof request);
                [[maybe_unused]] const auto put = ::write(client, "\x01", 1);
                ::close(client);
            }
        });
    }
    ~OddListener()
    {
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
        thread_.join();
    }
    int port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
    std::thread thread_;
};

// What a claim answered, in a form a table of cases can spell out.
std::string answer(const ClaimResult& r)
{
    if (r.granted) {
        return "granted";
    }
    return "held by " + r.holder->member + (r.holder->own ? " (own)" : "") +
           (r.holder->has_outcome ? " with outcome" : " open");
}

TEST_F(TeamRegistryTest, ClaimsAreExclusiveCarryOutcomesAndOpenOnesCanBeReleased)
{
    const std::string quoted = "王'小明\"; DROP TABLE nivora_claims; --";
    auto a = make_team_registry(uri, quoted, "run-a1");
    auto b = make_team_registry(uri, "李四", "run-b1");

    EXPECT_EQ(answer(a->claim("13800000001", AT)), "granted");
    EXPECT_EQ(answer(b->claim("13800000001", AT)), "held by " + quoted + " open");
    EXPECT_EQ(b->claim("13800000001", AT).holder->day, "2026-12-16");
    // The same run may claim its number again (after a pause, after a lost reply).
    EXPECT_EQ(answer(a->claim("13800000001", AT)), "granted");

    a->record_outcome({"13800000001", "已发送申请", false}, AT);
    EXPECT_EQ(answer(b->claim("13800000001", AT)), "held by " + quoted + " with outcome");
    auto a_later = make_team_registry(uri, quoted, "run-a2");
    EXPECT_EQ(answer(a_later->claim("13800000001", AT)), "held by " + quoted + " (own) with outcome");

    // A number nothing was sent to may be tried again by its member, not by colleagues.
    a->claim("13800000002", AT);
    a->record_outcome({"13800000002", "失败-搜索不到", true}, AT);
    EXPECT_EQ(answer(b->claim("13800000002", AT)), "held by " + quoted + " with outcome");
    EXPECT_EQ(answer(a_later->claim("13800000002", AT)), "granted");

    // A claim left open by a run that died: listed, kept from its own member, released by a person.
    a->claim("13800000003", AT);
    EXPECT_EQ(answer(a_later->claim("13800000003", AT)), "held by " + quoted + " (own) open");
    const auto own_open = a_later->own_open_claims();
    ASSERT_EQ(own_open.size(), 1u);
    EXPECT_EQ(own_open[0].number, "13800000003");
    const auto open = b->open_claims();
    ASSERT_EQ(open.size(), 2u);  // the run-a1 leftover and a_later's fresh 13800000002
    EXPECT_TRUE(b->release("13800000003"));
    EXPECT_FALSE(b->release("13800000001"));  // it has an outcome: not releasable
    EXPECT_EQ(answer(b->claim("13800000003", AT)), "granted");

    // This run's claim without outcome goes back; a colleague's stays.
    b->release_own("13800000003");
    a->release_own("13800000001");
    EXPECT_EQ(answer(a_later->claim("13800000003", AT)), "granted");
    EXPECT_EQ(answer(b->claim("13800000001", AT)), "held by " + quoted + " with outcome");

    b->note_taken("13800000001", {quoted, "2026-12-16", false, true}, AT);
    const TeamTotals today = b->totals("2026-12-16");
    EXPECT_EQ(today.claimed, 3);
    EXPECT_EQ(today.sent, 1);
    EXPECT_EQ(today.taken, 1);
}

TEST_F(TeamRegistryTest, TenMembersRacingForTheSameNumbersGetEachOneOnce)
{
    constexpr int MEMBERS = 10;
    constexpr int NUMBERS = 40;
    std::vector<std::unique_ptr<ContactRegistry>> members;
    for (int m = 0; m < MEMBERS; ++m) {
        members.push_back(make_team_registry(uri, "成员" + std::to_string(m), "run-" + std::to_string(m)));
    }
    std::atomic<int> granted{0};
    std::vector<std::set<int>> won(MEMBERS);
    std::vector<std::thread> threads;
    for (int m = 0; m < MEMBERS; ++m) {
        threads.emplace_back([&, m] {
            for (int n = 0; n < NUMBERS; ++n) {
                if (members[static_cast<std::size_t>(m)]->claim("139" + std::to_string(10000000 + n), AT).granted) {
                    won[static_cast<std::size_t>(m)].insert(n);
                    ++granted;
                }
            }
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    EXPECT_EQ(granted.load(), NUMBERS);
    std::set<int> all;
    for (const auto& w : won) {
        all.insert(w.begin(), w.end());
    }
    EXPECT_EQ(all.size(), static_cast<std::size_t>(NUMBERS));
}

TEST_F(TeamRegistryTest, SchemaIsCreatedUpgradedInOrderAndANewerOneIsRefused)
{
    // An older program's database, with a claim in it.
    detail::upgrade_team_schema(uri, 1);
    ASSERT_TRUE(server->psql(uri.substr(uri.rfind('/') + 1),
                             "INSERT INTO nivora_claims (number, member, run, claimed_at, claimed_day)"
                             " VALUES ('13800000009', '老同事', 'old', '2026-12-01 08:00:00', '2026-12-01');"));
    auto registry = make_team_registry(uri, "新成员", "run-1");
    EXPECT_EQ(answer(registry->claim("13800000009", AT)), "held by 老同事 open");
    registry->note_taken("13800000009", {"老同事", "2026-12-01", false, false}, AT);
    EXPECT_EQ(registry->totals("2026-12-16").taken, 1);

    // A newer program has been here: this one refuses and changes nothing.
    const std::string database = uri.substr(uri.rfind('/') + 1);
    ASSERT_TRUE(server->psql(database, "UPDATE nivora_schema SET version = 7;"));
    try {
        make_team_registry(uri, "新成员", "run-2");
        FAIL() << "a newer schema was accepted";
    } catch (const RegistryRefused& e) {
        EXPECT_NE(std::string(e.what()).find("结构版本是 7"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("升级"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(server->psql(database, "DO $$ BEGIN IF (SELECT max(version) FROM nivora_schema) <> 7"
                                       " THEN RAISE EXCEPTION 'changed'; END IF; END $$;"));
}

TEST_F(TeamRegistryTest, BadAddressesAndPasswordsGiveAClearMessageWithoutThePassword)
{
    struct Case {
        std::string uri;
        bool refused;  // refused for good, or only unreachable for now
        std::string says;
    };
    const std::string wrong_password = "Wr0ng-Secret";
    const OddListener odd;
    const std::vector<Case> cases = {
        // A server between stop and start: wait, it is not a wrong address.
        {"postgresql://nivora:" + wrong_password + "@127.0.0.1:" + std::to_string(odd.port()) + "/x", false,
         "团队数据库连不上"},
        {"mysql://nivora:" + wrong_password + "@127.0.0.1/x", true, "应以 postgresql:// 开头"},
        {server->uri(uri.substr(uri.rfind('/') + 1), wrong_password), true, "用户名或密码不对"},
        {server->uri("no_such_database"), true, "地址不对"},
        {"postgresql://nivora:" + wrong_password + "@127.0.0.1:1/x", false, "团队数据库连不上"},
    };
    // The user reads Chinese; the library's words are kept for the log.
    const auto told_in_chinese = [&](const RegistryError& e) {
        const std::string what = e.what();
        for (const char* raw : {"refused", "SSL", "authentication", "does not exist", "failed"}) {
            EXPECT_EQ(what.find(raw), std::string::npos) << what;
        }
        EXPECT_EQ(e.detail().find(wrong_password), std::string::npos) << e.detail();
    };
    for (const Case& c : cases) {
        try {
            make_team_registry(c.uri, "成员", "run");
            ADD_FAILURE() << c.uri << " was accepted";
        } catch (const RegistryRefused& e) {
            EXPECT_TRUE(c.refused) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
            EXPECT_EQ(std::string(e.what()).find(wrong_password), std::string::npos) << e.what();
            told_in_chinese(e);
        } catch (const RegistryUnavailable& e) {
            EXPECT_FALSE(c.refused) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
            EXPECT_EQ(std::string(e.what()).find(wrong_password), std::string::npos) << e.what();
            EXPECT_FALSE(e.detail().empty()) << "the log keeps what the server said";
            told_in_chinese(e);
        }
    }
    Settings settings;
    settings.team_database = server->uri("postgres", wrong_password);
    const ConnectionCheck check = check_team_connection(settings);
    EXPECT_FALSE(check.ok);
    EXPECT_EQ(check.message.find(wrong_password), std::string::npos);
}

TEST_F(TeamRegistryTest, ATypedPasswordIsSavedToThePasswordFileAndTheSavedAddressLogsInWithIt)
{
    test::TempDir dir;
    const std::filesystem::path pgpass = dir / "pgpass";
    const std::filesystem::path config = dir / "config.json";
    const test::ScopedEnv env("PGPASSFILE", utils::path_text(pgpass));
    Settings typed;
    typed.team_database = uri;
    typed.team_member = "李四";

    // "测试连接" uses the typed password before anything is saved.
    const ConnectionCheck before = check_team_connection(typed);
    EXPECT_TRUE(before.ok) << before.message;
    EXPECT_EQ(before.message.find(PgServer::PASSWORD), std::string::npos);
    EXPECT_EQ(before.message.find("注意"), std::string::npos);

    save(typed, config);
    EXPECT_EQ(test::read_text(config).find(PgServer::PASSWORD), std::string::npos);
    const Settings loaded = load(config);
    EXPECT_EQ(loaded.team_database.find(PgServer::PASSWORD), std::string::npos);
    const ConnectionCheck after = check_team_connection(loaded);
    EXPECT_TRUE(after.ok) << after.message;
    EXPECT_TRUE(open_contact_registry(loaded, "run-1")->claim("13800000009", AT).granted);

    // The file is what logs the saved address in.
    std::filesystem::remove(pgpass);
    EXPECT_THROW(open_contact_registry(loaded, "run-2"), RegistryRefused);

    // A password file that cannot be written is said at once, the password itself never.
    const test::ScopedEnv blocked("PGPASSFILE", utils::path_text(config / "pgpass"));
    const ConnectionCheck warned = check_team_connection(typed);
    EXPECT_TRUE(warned.ok) << warned.message;
    EXPECT_NE(warned.message.find("密码没能存进密码文件"), std::string::npos) << warned.message;
    EXPECT_EQ(warned.message.find(PgServer::PASSWORD), std::string::npos);
}

TEST_F(TeamRegistryTest, AServerThatStopsIsReportedAndReachedAgainWhenBack)
{
    auto registry = make_team_registry(uri, "成员", "run");
    EXPECT_TRUE(registry->claim("13800000001", AT).granted);
    server->stop();
    EXPECT_THROW(registry->claim("13800000002", AT), RegistryUnavailable);
    EXPECT_THROW(registry->claim("13800000002", AT), RegistryUnavailable);
    server->start();
    EXPECT_TRUE(registry->claim("13800000002", AT).granted);
    EXPECT_FALSE(make_team_registry(uri, "别人", "r")->claim("13800000001", AT).granted);
}

}  // namespace
}  // namespace nivora::data
