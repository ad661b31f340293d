#include "data/contact_registry.h"

#include "data/config.h"
#include "data/password_file.h"
#include "data/team_registry.h"
#include "platform/os/process.h"
#include "utils/clock.h"
#include "utils/paths.h"
#include "utils/text.h"

#include <chrono>
#include <fstream>

namespace nivora::data {

namespace {

// This PC alone: its ledgers and the batch's used numbers already keep every
// number to one application, so every claim is granted and nothing is kept.
class LocalRegistry final : public ContactRegistry {
public:
    bool shared() const override { return false; }
    ClaimResult claim(const std::string&, const std::string&) override { return {.granted = true}; }
    void record_outcome(const ClaimOutcome&, const std::string&) override {}
    void release_own(const std::string&) override {}
    void note_taken(const std::string&, const ClaimHolder&, const std::string&) override {}
    std::vector<OpenClaim> own_open_claims() override { return {}; }
    std::vector<OpenClaim> open_claims() override { return {}; }
    bool release(const std::string&) override { return false; }
    TeamTotals totals(const std::string&) override { return {}; }
};

std::string first_line_of_file(const char* path)
{
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return utils::trim(line);
}

// A typed password that a save could not keep: said before the user saves.
std::optional<std::string> password_file_warning(const std::string& address)
{
    if (!split_database_password(address)) {
        return std::nullopt;
    }
    std::string where;
    try {
        const auto file = password_file_path();
        where = utils::path_text(file);
        if (!password_file_problem(file)) {
            return std::nullopt;
        }
    } catch (const std::exception&) {
    }
    return password_not_stored_text(where);
}

}  // namespace

std::unique_ptr<ContactRegistry> open_contact_registry(const Settings& settings, const std::string& run)
{
    if (settings.team_database.empty()) {
        return std::make_unique<LocalRegistry>();
    }
    return make_team_registry(settings.team_database, team_member_name(settings), run);
}

std::string team_member_name(const Settings& settings)
{
    const std::string set = utils::trim(settings.team_member);
    if (!set.empty()) {
        return set;
    }
    for (const char* name : {"COMPUTERNAME", "HOSTNAME"}) {
        if (const auto value = platform::environment_variable(name); value && !utils::trim(*value).empty()) {
            return utils::trim(*value);
        }
    }
    const std::string host = first_line_of_file("/etc/hostname");
    return host.empty() ? std::string("本机") : host;
}

bool looks_like_database_uri(const std::string& uri)
{
    return uri.starts_with("postgresql://") || uri.starts_with("postgres://");
}

std::string mask_database_uri(const std::string& uri)
{
    std::string out = uri;
    // user:password@ in the authority part
    const auto scheme = out.find("://");
    if (scheme != std::string::npos) {
        const auto start = scheme + 3;
        const auto end = out.find_first_of("/?", start);
        const auto authority_end = end == std::string::npos ? out.size() : end;
        const auto at = out.rfind('@', authority_end);
        if (at != std::string::npos && at >= start) {
            const auto colon = out.find(':', start);
            if (colon != std::string::npos && colon < at) {
                out.replace(colon + 1, at - colon - 1, "***");
            }
        }
    }
    // password=... among the query parameters
    for (std::size_t at = out.find("password="); at != std::string::npos; at = out.find("password=", at + 1)) {
        const bool parameter = at > 0 && (out[at - 1] == '?' || out[at - 1] == '&');
        if (!parameter) {
            continue;
        }
        const auto value = at + 9;
        const auto end = out.find('&', value);
        out.replace(value, (end == std::string::npos ? out.size() : end) - value, "***");
    }
    return out;
}

ConnectionCheck check_team_connection(const Settings& settings)
{
    if (settings.team_database.empty()) {
        return {false, "还没有填团队数据库地址"};
    }
    try {
        auto registry = open_contact_registry(settings, "connection-check");
        const TeamTotals today = registry->totals(utils::format_date_iso(std::chrono::system_clock::now()));
        std::string message = "连接成功：" + mask_database_uri(settings.team_database) + "，成员「" +
                              team_member_name(settings) + "」，团队今天已占用 " + std::to_string(today.claimed) +
                              " 个号码";
        if (const auto problem = password_file_warning(settings.team_database)) {
            message += "。注意：" + *problem;
        }
        return {true, message};
    } catch (const RegistryError& e) {
        return {false, e.what(), e.detail()};
    } catch (const std::exception& e) {
        return {false, e.what()};
    }
}

std::string registry_log_line(const std::string& message, const std::string& detail)
{
    return detail.empty() ? message : message + "（数据库原话：" + detail + "）";
}

std::string registry_log_line(const RegistryError& e) { return registry_log_line(e.what(), e.detail()); }

}  // namespace nivora::data
