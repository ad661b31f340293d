#include "data/database_error_text.h"

#include <algorithm>
#include <array>
#include <initializer_list>

namespace nivora::data {

namespace {

struct Known {
    DatabaseProblem problem;
    bool waiting_helps;
    const char* advice;
    // Any of these, in the library's lower-cased message...
    std::initializer_list<std::string_view> words;
    // ...together with this one, when it is not empty.
    std::string_view also = {};
};

// In order: the first match wins. The SSL answer ("invalid response") comes
// before the address errors ("invalid ..."), and the access rules (which name
// the user and the database) before the unknown user and database.
const std::array<Known, 13> KNOWN = {{
    {DatabaseProblem::NOT_A_DATABASE,
     true,
     "这个端口的回应不是数据库的：可能端口写错了（PostgreSQL 通常是 5432），也可能数据库正在启动或关闭，请稍后再试",
     {"ssl negotiation"}},
    {DatabaseProblem::STARTING_OR_STOPPING,
     true,
     "数据库正在启动或关闭，请稍等一会儿再试",
     {"starting up", "shutting down", "in recovery", "not yet accepting connections"}},
    {DatabaseProblem::NO_PASSWORD,
     false,
     "没有提供密码。请在地址里写上密码，像这样：postgresql://用户名:密码@服务器:5432/数据库",
     {"no password supplied"}},
    {DatabaseProblem::WRONG_PASSWORD,
     false,
     "用户名或密码不对。请向管理员确认数据库的用户名和密码",
     {"password authentication failed", "authentication failed"}},
    {DatabaseProblem::HOST_NOT_ALLOWED,
     false,
     "数据库服务器不允许这台电脑连接。请管理员在服务器的 pg_hba.conf 里放行这台电脑",
     {"pg_hba.conf"}},
    {DatabaseProblem::NO_PERMISSION,
     false,
     "这个用户没有建表或读写的权限。请管理员给它这个数据库的建表和读写权限",
     {"permission denied", "must be owner"}},
    {DatabaseProblem::UNKNOWN_USER,
     false,
     "数据库里没有这个用户。请检查地址里 @ 前面的用户名，或请管理员先建好这个用户",
     {"role \""},
     "does not exist"},
    {DatabaseProblem::UNKNOWN_DATABASE,
     false,
     "服务器上没有这个数据库。请检查地址最后一段的数据库名，或请管理员先建好这个数据库",
     {"database \""},
     "does not exist"},
    {DatabaseProblem::NOT_LISTENING,
     true,
     "服务器上没有数据库在这个端口接受连接。请确认数据库服务已经启动，地址里的服务器名和端口（通常是 5432）没有写错",
     {"connection refused"}},
    {DatabaseProblem::UNKNOWN_HOST,
     true,
     "找不到地址里的服务器。请检查服务器名有没有写错，这台电脑有没有连上网络（公司内网的服务器可能要先连 VPN）",
     {"could not translate host name", "name or service not known", "no such host", "nodename nor servname"}},
    {DatabaseProblem::TIMEOUT,
     true,
     "连接超时，服务器一直没有回应。请检查服务器名和端口，以及防火墙有没有放行这个端口",
     {"timeout expired", "timed out"}},
    {DatabaseProblem::CONNECTION_LOST,
     true,
     "这台电脑和服务器之间的网络不通，或者连接断了（服务器可能重启了）。请检查网络或 VPN，稍后再试",
     {"network is unreachable", "no route to host", "server closed the connection", "terminating connection",
      "could not receive data", "could not send data", "no connection to the server", "ssl syscall error",
      "connection reset", "broken pipe", "lost connection"}},
    {DatabaseProblem::BAD_ADDRESS,
     false,
     "地址的格式不对。请按 postgresql://用户名@服务器:5432/数据库 的样子填写",
     {"invalid", "missing \"=\"", "unrecognized", "unsupported", "unterminated"}},
}};

constexpr const char* OTHER_ADVICE = "连接失败，详细原因已写进日志。请检查地址，或把当天的日志发给管理员";

std::string ascii_lower(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return out;
}

}  // namespace

std::string database_advice(DatabaseProblem problem)
{
    for (const Known& k : KNOWN) {
        if (k.problem == problem) {
            return k.advice;
        }
    }
    return OTHER_ADVICE;
}

DatabaseErrorText explain_database_error(std::string_view raw)
{
    const std::string text = ascii_lower(raw);
    for (const Known& k : KNOWN) {
        const bool also = k.also.empty() || text.find(k.also) != std::string::npos;
        for (const std::string_view word : k.words) {
            if (also && text.find(word) != std::string::npos) {
                return {k.problem, k.waiting_helps, k.advice};
            }
        }
    }
    // Unknown: treated as a server out of reach for now, as before.
    return {DatabaseProblem::OTHER, true, OTHER_ADVICE};
}

}  // namespace nivora::data
