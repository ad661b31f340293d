#include "data/database_error_text.h"

#include "data/config.h"
#include "data/contact_registry.h"

#include <gtest/gtest.h>

namespace nivora::data {
namespace {

bool has_latin_words(const std::string& text)
{
    // Allowed: the address pattern, the port, the file name an administrator edits.
    std::string rest = text;
    for (const std::string_view allowed : {"postgresql://", "PostgreSQL", "pg_hba.conf", "VPN"}) {
        for (auto at = rest.find(allowed); at != std::string::npos; at = rest.find(allowed)) {
            rest.erase(at, allowed.size());
        }
    }
    for (std::size_t i = 0; i + 1 < rest.size(); ++i) {
        const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
        if (letter(rest[i]) && letter(rest[i + 1])) {
            return true;
        }
    }
    return false;
}

// The client library's usual answers, as it writes them.
TEST(DatabaseErrorText, TheUsualAnswersBecomeChineseWithWhatToDo)
{
    const struct {
        const char* raw;
        DatabaseProblem problem;
        bool waiting_helps;
        const char* says;
    } cases[] = {
        {"connection to server at \"127.0.0.1\", port 1 failed: Connection refused\n\tIs the server running on that "
         "host and accepting TCP/IP connections?",
         DatabaseProblem::NOT_LISTENING, true, "确认数据库服务已经启动"},
        {"could not translate host name \"db.team\" to address: Name or service not known",
         DatabaseProblem::UNKNOWN_HOST, true, "找不到地址里的服务器"},
        {"could not translate host name \"db.team\" to address: Temporary failure in name resolution",
         DatabaseProblem::UNKNOWN_HOST, true, "VPN"},
        {"connection to server at \"10.0.0.9\", port 5432 failed: FATAL:  password authentication failed for user "
         "\"sales\"",
         DatabaseProblem::WRONG_PASSWORD, false, "用户名或密码不对"},
        {"connection to server at \"10.0.0.9\", port 5432 failed: fe_sendauth: no password supplied",
         DatabaseProblem::NO_PASSWORD, false, "请在地址里写上密码"},
        {"connection to server at \"10.0.0.9\", port 5432 failed: FATAL:  database \"nivora\" does not exist",
         DatabaseProblem::UNKNOWN_DATABASE, false, "检查地址最后一段的数据库名"},
        {"connection to server at \"10.0.0.9\", port 5432 failed: FATAL:  role \"sales\" does not exist",
         DatabaseProblem::UNKNOWN_USER, false, "@ 前面的用户名"},
        {"connection to server at \"10.0.0.9\", port 5432 failed: timeout expired", DatabaseProblem::TIMEOUT, true,
         "连接超时"},
        {"connection to server at \"127.0.0.1\", port 39001 failed: received invalid response to SSL negotiation: \x01",
         DatabaseProblem::NOT_A_DATABASE, true, "可能端口写错了"},
        {"connection to server at \"10.0.0.9\", port 5432 failed: FATAL:  the database system is starting up",
         DatabaseProblem::STARTING_OR_STOPPING, true, "正在启动或关闭"},
        {"connection to server at \"10.0.0.9\", port 5432 failed: FATAL:  no pg_hba.conf entry for host "
         "\"10.0.0.5\", user \"sales\", database \"nivora\", no encryption",
         DatabaseProblem::HOST_NOT_ALLOWED, false, "不允许这台电脑连接"},
        {"connection to server at \"10.0.0.9\", port 5432 failed: Network is unreachable",
         DatabaseProblem::CONNECTION_LOST, true, "检查网络"},
        {"server closed the connection unexpectedly\n\tThis probably means the server terminated abnormally\n\tbefore "
         "or while processing the request.",
         DatabaseProblem::CONNECTION_LOST, true, "连接断了"},
        {"invalid URI query parameter: \"sslmod\"", DatabaseProblem::BAD_ADDRESS, false, "地址的格式不对"},
        {"ERROR:  permission denied for schema public", DatabaseProblem::NO_PERMISSION, false, "建表和读写权限"},
        {"something nobody has seen before", DatabaseProblem::OTHER, true, "详细原因已写进日志"},
    };
    for (const auto& c : cases) {
        const DatabaseErrorText t = explain_database_error(c.raw);
        EXPECT_EQ(t.problem, c.problem) << c.raw;
        EXPECT_EQ(t.waiting_helps, c.waiting_helps) << c.raw;
        EXPECT_NE(t.advice.find(c.says), std::string::npos) << t.advice;
        EXPECT_FALSE(has_latin_words(t.advice)) << t.advice;
    }
}

TEST(DatabaseErrorText, TheLogKeepsTheDatabasesOwnWords)
{
    const RegistryUnavailable e("团队数据库连不上（postgresql://db/x）：连接超时", "timeout expired");
    EXPECT_EQ(registry_log_line(e), "团队数据库连不上（postgresql://db/x）：连接超时（数据库原话：timeout expired）");
    EXPECT_EQ(registry_log_line(RegistryRefused("这个版本不含团队查重")), "这个版本不含团队查重");
}

// Through the button's own function: nobody listens at port 1.
TEST(DatabaseErrorText, TestingAnAddressNobodyListensAtAnswersInChineseAndKeepsTheRawTextForTheLog)
{
    if (!team_registry_available()) {
        GTEST_SKIP() << "this build has no team registry";
    }
    Settings settings;
    settings.team_database = "postgresql://sales:Secret-99@127.0.0.1:1/nivora";
    const ConnectionCheck check = check_team_connection(settings);
    EXPECT_FALSE(check.ok);
    EXPECT_EQ(check.message,
              "团队数据库连不上（postgresql://sales:***@127.0.0.1:1/nivora）：服务器上没有数据库在这个端口接受连接。"
              "请确认数据库服务已经启动，地址里的服务器名和端口（通常是 5432）没有写错");
    EXPECT_NE(check.detail.find("refused"), std::string::npos) << check.detail;
    EXPECT_EQ(check.detail.find("Secret-99"), std::string::npos);
}

}  // namespace
}  // namespace nivora::data
