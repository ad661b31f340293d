#include "data/password_file.h"

#include "platform/os/process.h"
#include "utils/atomic_file.h"
#include "utils/paths.h"
#include "utils/text.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>
#include <system_error>

namespace nivora::data {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view DEFAULT_HOST = "localhost";
constexpr std::string_view DEFAULT_PORT = "5432";

// libpq decodes %XX only ('+' stays a plus).
std::string percent_decoded(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && utils::hex_digit_value(text[i + 1]) >= 0 &&
            utils::hex_digit_value(text[i + 2]) >= 0) {
            out += static_cast<char>(utils::hex_digit_value(text[i + 1]) * 16 + utils::hex_digit_value(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::vector<std::string_view> split(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    std::size_t from = 0;
    for (;;) {
        const auto at = text.find(separator, from);
        parts.push_back(text.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from));
        if (at == std::string_view::npos) {
            return parts;
        }
        from = at + 1;
    }
}

// The parts of a PostgreSQL URI that say where the password belongs.
struct UriParts {
    std::size_t authority_start = 0;
    std::string_view userinfo;  // before '@', empty when none
    bool has_at = false;
    std::string_view hostspec;
    std::string_view path;   // after the authority's '/', before '?'
    std::string_view query;  // after '?'
    std::size_t query_start = std::string_view::npos;
};

std::optional<UriParts> parse_uri(std::string_view uri)
{
    UriParts p;
    for (const std::string_view scheme : {"postgresql://", "postgres://"}) {
        if (uri.starts_with(scheme)) {
            p.authority_start = scheme.size();
        }
    }
    if (p.authority_start == 0) {
        return std::nullopt;
    }
    const auto authority_end = uri.find_first_of("/?", p.authority_start);
    const std::string_view authority = uri.substr(
        p.authority_start, (authority_end == std::string_view::npos ? uri.size() : authority_end) - p.authority_start);
    const auto at = authority.rfind('@');
    if (at != std::string_view::npos) {
        p.has_at = true;
        p.userinfo = authority.substr(0, at);
        p.hostspec = authority.substr(at + 1);
    } else {
        p.hostspec = authority;
    }
    p.query_start = uri.find('?', p.authority_start);
    if (authority_end != std::string_view::npos && uri[authority_end] == '/') {
        const auto path_end = p.query_start == std::string_view::npos ? uri.size() : p.query_start;
        p.path = uri.substr(authority_end + 1, path_end - authority_end - 1);
    }
    if (p.query_start != std::string_view::npos) {
        p.query = uri.substr(p.query_start + 1);
    }
    return p;
}

std::string parameter_key(std::string_view pair) { return percent_decoded(pair.substr(0, pair.find('='))); }

std::string parameter_value(std::string_view pair)
{
    const auto eq = pair.find('=');
    return eq == std::string_view::npos ? std::string() : percent_decoded(pair.substr(eq + 1));
}

std::optional<std::string> query_parameter(const UriParts& p, std::string_view key)
{
    std::optional<std::string> found;
    if (p.query.empty()) {
        return found;
    }
    // A later parameter overrides an earlier one, as in libpq.
    for (const std::string_view pair : split(p.query, '&')) {
        if (parameter_key(pair) == key) {
            found = parameter_value(pair);
        }
    }
    return found;
}

// host[:port] pairs of the authority, IPv6 hosts without their brackets.
void split_hostspec(std::string_view hostspec, std::vector<std::string>& hosts, std::vector<std::string>& ports)
{
    if (hostspec.empty()) {
        return;
    }
    for (const std::string_view item : split(hostspec, ',')) {
        std::string_view host = item;
        std::string_view port;
        if (item.starts_with('[')) {
            const auto close = item.find(']');
            host = item.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1);
            if (close != std::string_view::npos && close + 1 < item.size() && item[close + 1] == ':') {
                port = item.substr(close + 2);
            }
        } else if (const auto colon = item.rfind(':'); colon != std::string_view::npos) {
            host = item.substr(0, colon);
            port = item.substr(colon + 1);
        }
        hosts.push_back(percent_decoded(host));
        ports.push_back(percent_decoded(port));
    }
}

std::vector<std::string> comma_list(const std::string& text)
{
    std::vector<std::string> out;
    for (const std::string_view part : split(text, ',')) {
        out.emplace_back(part);
    }
    return out;
}

std::string escaped(std::string_view field)
{
    std::string out;
    for (const char c : field) {
        if (c == ':' || c == '\\') {
            out += '\\';
        }
        out += c;
    }
    return out;
}

// The first four fields of a password file line, unescaped; nothing for a
// comment, a blank line or one libpq could not read either.
std::optional<std::vector<std::string>> line_key(std::string_view line)
{
    if (line.empty() || line.starts_with('#')) {
        return std::nullopt;
    }
    std::vector<std::string> fields(1);
    for (std::size_t i = 0; i < line.size() && fields.size() <= 4; ++i) {
        if (line[i] == '\\' && i + 1 < line.size()) {
            fields.back() += line[++i];
        } else if (line[i] == ':') {
            fields.emplace_back();
        } else {
            fields.back() += line[i];
        }
    }
    if (fields.size() < 5) {
        return std::nullopt;
    }
    fields.resize(4);
    return fields;
}

std::vector<std::string> entry_key(const PasswordEntry& e) { return {e.host, e.port, e.database, e.user}; }

std::string read_existing(const fs::path& file)
{
    std::error_code ec;
    if (!fs::exists(file, ec)) {
        return {};
    }
    return utils::read_file(file);
}

}  // namespace

std::optional<SplitAddress> split_database_password(const std::string& uri)
{
    const auto parts = parse_uri(uri);
    if (!parts) {
        return std::nullopt;
    }
    std::optional<std::string> password;
    std::string user;
    if (parts->has_at) {
        const auto colon = parts->userinfo.find(':');
        user = percent_decoded(parts->userinfo.substr(0, colon));
        if (colon != std::string_view::npos) {
            password = percent_decoded(parts->userinfo.substr(colon + 1));
        }
    }
    if (auto in_query = query_parameter(*parts, "password")) {
        password = std::move(in_query);
    }
    // An empty password is none to libpq: it looks in the password file.
    if (!password || password->empty()) {
        return std::nullopt;
    }
    if (auto in_query = query_parameter(*parts, "user")) {
        user = *in_query;
    }
    if (user.empty()) {
        user = "*";  // libpq falls back to the login name
    }
    std::string database = user;
    if (!parts->path.empty()) {
        database = percent_decoded(parts->path);
    }
    if (auto in_query = query_parameter(*parts, "dbname")) {
        database = *in_query;
    }

    std::vector<std::string> hosts;
    std::vector<std::string> ports;
    split_hostspec(parts->hostspec, hosts, ports);
    if (auto in_query = query_parameter(*parts, "host"); in_query && !in_query->empty()) {
        hosts = comma_list(*in_query);
    } else if (auto address = query_parameter(*parts, "hostaddr");
               address && !address->empty() && (hosts.empty() || hosts == std::vector<std::string>{""})) {
        hosts = comma_list(*address);
    }
    if (auto in_query = query_parameter(*parts, "port"); in_query && !in_query->empty()) {
        ports = comma_list(*in_query);
    }
    if (hosts.empty()) {
        hosts.emplace_back();
    }

    SplitAddress split_address{.address = without_database_password(uri), .entries = {}};
    for (std::size_t i = 0; i < hosts.size(); ++i) {
        // One port serves every host; otherwise each host has its own.
        std::string port = ports.size() == 1 ? ports[0] : (i < ports.size() ? ports[i] : std::string());
        PasswordEntry entry{.host = hosts[i].empty() ? std::string(DEFAULT_HOST) : hosts[i],
                            .port = port.empty() ? std::string(DEFAULT_PORT) : port,
                            .database = database,
                            .user = user,
                            .password = *password};
        if (std::find(split_address.entries.begin(), split_address.entries.end(), entry) ==
            split_address.entries.end()) {
            split_address.entries.push_back(std::move(entry));
        }
    }
    return split_address;
}

std::string without_database_password(const std::string& uri)
{
    const auto parts = parse_uri(uri);
    if (!parts) {
        return uri;
    }
    std::string out;
    out += uri.substr(0, parts->authority_start);
    if (parts->has_at) {
        const auto user = parts->userinfo.substr(0, parts->userinfo.find(':'));
        if (!user.empty()) {
            out += user;
            out += '@';
        }
    }
    out += parts->hostspec;
    const std::size_t rest_start =
        parts->authority_start + parts->userinfo.size() + (parts->has_at ? 1 : 0) + parts->hostspec.size();
    const std::size_t rest_end = parts->query_start == std::string_view::npos ? uri.size() : parts->query_start;
    out += uri.substr(rest_start, rest_end - rest_start);
    if (parts->query_start != std::string_view::npos) {
        std::string query;
        for (const std::string_view pair : split(parts->query, '&')) {
            if (parameter_key(pair) == "password") {
                continue;
            }
            query += query.empty() ? "?" : "&";
            query += pair;
        }
        out += query;
    }
    return out;
}

std::string password_file_line(const PasswordEntry& e)
{
    return escaped(e.host) + ":" + escaped(e.port) + ":" + escaped(e.database) + ":" + escaped(e.user) + ":" +
           escaped(e.password);
}

std::string password_file_text(std::string_view existing, const std::vector<PasswordEntry>& entries)
{
    // libpq takes the first line that matches: the new lines go first, so a
    // broader line further down cannot shadow them.
    std::string out;
    for (const PasswordEntry& e : entries) {
        out += password_file_line(e) + "\n";
    }
    if (existing.empty()) {
        return out;
    }
    std::vector<std::string_view> lines = split(existing, '\n');
    if (lines.back().empty()) {
        lines.pop_back();
    }
    for (const std::string_view line : lines) {
        std::string_view bare = line;
        if (bare.ends_with('\r')) {
            bare.remove_suffix(1);
        }
        const auto key = line_key(bare);
        const bool replaced = key && std::any_of(entries.begin(), entries.end(),
                                                 [&](const PasswordEntry& e) { return entry_key(e) == *key; });
        if (!replaced) {
            out += line;
            out += '\n';
        }
    }
    return out;
}

fs::path password_file_path()
{
    if (const auto set = platform::environment_variable("PGPASSFILE"); set && !set->empty()) {
        return utils::to_path(*set);
    }
#ifdef _WIN32
    if (const auto appdata = platform::environment_variable("APPDATA"); appdata && !appdata->empty()) {
        return utils::to_path(*appdata) / "postgresql" / "pgpass.conf";
    }
    throw std::runtime_error("APPDATA is not set");
#else
    if (const auto home = platform::environment_variable("HOME"); home && !home->empty()) {
        return utils::to_path(*home) / ".pgpass";
    }
    throw std::runtime_error("HOME is not set");
#endif
}

void store_passwords(const std::vector<PasswordEntry>& entries, const fs::path& file)
{
    for (const PasswordEntry& e : entries) {
        if (e.password.find_first_of("\r\n") != std::string::npos) {
            throw std::runtime_error("a password with a line break cannot go into the password file");
        }
    }
    const std::string text = password_file_text(read_existing(file), entries);
    if (file.has_parent_path()) {
        fs::create_directories(file.parent_path());
    }
    utils::atomic_write_with(file, [&](const fs::path& tmp) {
        // Owner-only before the password is in it.
        {
            std::ofstream create(tmp, std::ios::binary | std::ios::trunc);
            if (!create) {
                throw fs::filesystem_error("cannot open for writing", tmp,
                                           std::make_error_code(std::errc::permission_denied));
            }
        }
        fs::permissions(tmp, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        out.flush();
        if (!out) {
            throw fs::filesystem_error("cannot write", tmp, std::make_error_code(std::errc::io_error));
        }
    });
}

std::string password_not_stored_text(const std::string& file)
{
    return "团队数据库的密码没能存进密码文件" + (file.empty() ? std::string() : "（" + file + "）") +
           "，设置里也没有存密码：这次运行仍能连接，下次打开前请把密码放进密码文件或重新填写";
}

std::optional<std::string> password_file_problem(const fs::path& file)
{
    std::error_code ec;
    if (file.has_parent_path()) {
        fs::create_directories(file.parent_path(), ec);
        if (ec) {
            return "文件夹 " + utils::path_text(file.parent_path()) + " 建不起来";
        }
    }
    if (fs::exists(file, ec) && !fs::is_regular_file(file, ec)) {
        return utils::path_text(file) + " 不是文件";
    }
    if (fs::exists(file, ec) && !std::ifstream(file, std::ios::binary)) {
        return utils::path_text(file) + " 读不出来";
    }
    const fs::path probe = utils::tmp_path_for(file);
    const bool writable = static_cast<bool>(std::ofstream(probe, std::ios::binary | std::ios::trunc));
    fs::remove(probe, ec);
    if (!writable) {
        return "文件夹 " + utils::path_text(file.parent_path()) + " 写不进去";
    }
    return std::nullopt;
}

}  // namespace nivora::data
