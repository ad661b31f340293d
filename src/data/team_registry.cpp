#include "data/team_registry.h"

#include "data/database_error_text.h"
#include "model/row.h"

#include <pqxx/pqxx>

#include <array>
#include <string_view>
#include <vector>

namespace nivora::data {

namespace {

// Every program of the team takes this lock while it creates or upgrades the
// schema, so that three PCs starting at once do not trip over each other.
constexpr long long SCHEMA_LOCK = 7'363'001;

// The statements of each schema version, in order: index 0 makes version 1.
const std::array<std::vector<std::string_view>, TEAM_SCHEMA_VERSION> UPGRADES = {{
    {"CREATE TABLE nivora_claims ("
     " number text PRIMARY KEY,"
     " member text NOT NULL,"
     " run text NOT NULL,"
     " claimed_at text NOT NULL,"
     " claimed_day date NOT NULL,"
     " outcome text,"
     " may_retry boolean NOT NULL DEFAULT false,"
     " outcome_at text)",
     "CREATE INDEX nivora_claims_day ON nivora_claims (claimed_day)"},
    {"CREATE TABLE nivora_taken ("
     " id bigserial PRIMARY KEY,"
     " number text NOT NULL,"
     " member text NOT NULL,"
     " holder text NOT NULL,"
     " taken_day date NOT NULL)",
     "CREATE INDEX nivora_taken_day ON nivora_taken (taken_day)"},
}};

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// The password as written in the URI, to be scrubbed from any text shown.
std::string password_in(const std::string& uri)
{
    const auto scheme = uri.find("://");
    if (scheme == std::string::npos) {
        return {};
    }
    const auto start = scheme + 3;
    const auto end = uri.find_first_of("/?", start);
    const auto at = uri.rfind('@', end == std::string::npos ? uri.size() : end);
    if (at == std::string::npos || at < start) {
        return {};
    }
    const auto colon = uri.find(':', start);
    return colon != std::string::npos && colon < at ? uri.substr(colon + 1, at - colon - 1) : std::string();
}

std::string with_connect_options(const std::string& uri)
{
    if (contains(uri, "connect_timeout=")) {
        return uri;
    }
    return uri + (contains(uri, "?") ? "&" : "?") + "connect_timeout=5";
}

class Scrubber {
public:
    Scrubber(const std::string& uri) : masked_(mask_database_uri(uri)), password_(password_in(uri)) {}

    std::string clean(std::string text) const
    {
        if (!password_.empty()) {
            for (auto at = text.find(password_); at != std::string::npos; at = text.find(password_, at + 3)) {
                text.replace(at, password_.size(), "***");
            }
        }
        while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
            text.pop_back();
        }
        // One line: libpq's texts carry line breaks and tabs.
        std::string line;
        for (const char c : text) {
            const bool space = c == '\n' || c == '\t' || c == ' ';
            if (!space) {
                line += c;
            } else if (!line.empty() && line.back() != ' ') {
                line += ' ';
            }
        }
        text = line;
        return text;
    }
    const std::string& masked() const { return masked_; }

private:
    std::string masked_;
    std::string password_;
};

// A failed connection attempt, told in Chinese with what to do: refused when
// waiting will not help. The library's words travel along for the log.
[[noreturn]] void throw_connect_failure(const Scrubber& scrub, const std::string& raw)
{
    const std::string detail = scrub.clean(raw);
    const DatabaseErrorText why = explain_database_error(raw);
    if (why.waiting_helps) {
        throw RegistryUnavailable("团队数据库连不上（" + scrub.masked() + "）：" + why.advice, detail);
    }
    if (why.problem == DatabaseProblem::WRONG_PASSWORD || why.problem == DatabaseProblem::NO_PASSWORD) {
        throw RegistryRefused("团队数据库拒绝登录（" + scrub.masked() + "）：" + why.advice, detail);
    }
    throw RegistryRefused("团队数据库地址不对或不让连接（" + scrub.masked() + "）：" + why.advice, detail);
}

// A connection that worked and broke, or a statement the server refused.
[[noreturn]] void throw_lost(const Scrubber& scrub, const std::string& raw)
{
    throw RegistryUnavailable("和团队数据库的连接断了（" + scrub.masked() + "）：" + explain_database_error(raw).advice,
                              scrub.clean(raw));
}

std::unique_ptr<pqxx::connection> connect(const std::string& uri, const Scrubber& scrub)
{
    if (!looks_like_database_uri(uri)) {
        throw RegistryRefused("团队数据库地址不对：应以 postgresql:// 开头（" + scrub.masked() + "）");
    }
    try {
        return std::make_unique<pqxx::connection>(with_connect_options(uri));
    } catch (const pqxx::broken_connection& e) {
        throw_connect_failure(scrub, e.what());
    } catch (const std::exception& e) {
        throw_connect_failure(scrub, e.what());
    }
}

int schema_version(pqxx::work& w)
{
    const pqxx::result r = w.exec("SELECT max(version) FROM nivora_schema");
    return r.empty() || r[0][0].is_null() ? 0 : r[0][0].as<int>();
}

void upgrade_schema(pqxx::connection& conn, int target)
{
    pqxx::work w(conn);
    w.exec_params("SELECT pg_advisory_xact_lock($1)", SCHEMA_LOCK);
    w.exec("CREATE TABLE IF NOT EXISTS nivora_schema (version integer NOT NULL)");
    const int current = schema_version(w);
    if (current > TEAM_SCHEMA_VERSION) {
        throw RegistryRefused("团队数据库的结构版本是 " + std::to_string(current) + "，这个程序只认识到版本 " +
                              std::to_string(TEAM_SCHEMA_VERSION) + "：请先把本机的 Nivora 升级到同事用的新版本");
    }
    if (current >= target) {
        return;
    }
    for (int v = current + 1; v <= target; ++v) {
        for (const std::string_view statement : UPGRADES[static_cast<std::size_t>(v - 1)]) {
            w.exec(std::string(statement));
        }
    }
    w.exec("DELETE FROM nivora_schema");
    w.exec_params("INSERT INTO nivora_schema (version) VALUES ($1)", target);
    w.commit();
}

std::string day_of(const std::string& at) { return at.substr(0, 10); }

class TeamRegistry final : public ContactRegistry {
public:
    TeamRegistry(std::string uri, std::string member, std::string run)
        : uri_(std::move(uri)), scrub_(uri_), member_(std::move(member)), run_(std::move(run))
    {
        guarded([](pqxx::connection& conn) {
            upgrade_schema(conn, TEAM_SCHEMA_VERSION);
            return 0;
        });
    }

    bool shared() const override { return true; }

    ClaimResult claim(const std::string& number, const std::string& at) override
    {
        return guarded([&](pqxx::connection& conn) {
            // A holder may release between the two statements; then try again.
            for (int attempt = 0; attempt < 3; ++attempt) {
                pqxx::work w(conn);
                const pqxx::result taken =
                    w.exec_params("INSERT INTO nivora_claims (number, member, run, claimed_at, claimed_day)"
                                  " VALUES ($1, $2, $3, $4, $5::date)"
                                  " ON CONFLICT (number) DO UPDATE SET member = EXCLUDED.member, run = EXCLUDED.run,"
                                  " claimed_at = EXCLUDED.claimed_at, claimed_day = EXCLUDED.claimed_day,"
                                  " outcome = NULL, may_retry = false, outcome_at = NULL"
                                  " WHERE nivora_claims.member = EXCLUDED.member"
                                  " AND (nivora_claims.may_retry OR"
                                  " (nivora_claims.run = EXCLUDED.run AND nivora_claims.outcome IS NULL))"
                                  " RETURNING number",
                                  number, member_, run_, at, day_of(at));
                if (!taken.empty()) {
                    w.commit();
                    return ClaimResult{.granted = true};
                }
                const pqxx::result holder = w.exec_params(
                    "SELECT member, claimed_day::text, outcome IS NOT NULL FROM nivora_claims WHERE number = $1",
                    number);
                w.commit();
                if (!holder.empty()) {
                    const std::string who = holder[0][0].as<std::string>();
                    return ClaimResult{.granted = false,
                                       .holder = ClaimHolder{.member = who,
                                                             .day = holder[0][1].as<std::string>(),
                                                             .own = who == member_,
                                                             .has_outcome = holder[0][2].as<bool>()}};
                }
            }
            throw RegistryUnavailable("团队数据库里的号码 " + number + " 一直在变，稍后再试");
        });
    }

    void record_outcome(const ClaimOutcome& o, const std::string& at) override
    {
        guarded([&](pqxx::connection& conn) {
            pqxx::work w(conn);
            w.exec_params("UPDATE nivora_claims SET outcome = $2, may_retry = $3, outcome_at = $4"
                          " WHERE number = $1 AND member = $5",
                          o.number, o.outcome, o.may_retry, at, member_);
            w.commit();
            return 0;
        });
    }

    void release_own(const std::string& number) override
    {
        guarded([&](pqxx::connection& conn) {
            pqxx::work w(conn);
            w.exec_params("DELETE FROM nivora_claims WHERE number = $1 AND member = $2 AND run = $3"
                          " AND outcome IS NULL",
                          number, member_, run_);
            w.commit();
            return 0;
        });
    }

    void note_taken(const std::string& number, const ClaimHolder& holder, const std::string& at) override
    {
        guarded([&](pqxx::connection& conn) {
            pqxx::work w(conn);
            w.exec_params("INSERT INTO nivora_taken (number, member, holder, taken_day) VALUES ($1, $2, $3, $4::date)",
                          number, member_, holder.member, day_of(at));
            w.commit();
            return 0;
        });
    }

    std::vector<OpenClaim> own_open_claims() override
    {
        return list_open("SELECT number, member, claimed_at FROM nivora_claims WHERE outcome IS NULL"
                         " AND member = $1 AND run <> $2 ORDER BY claimed_at, number",
                         true);
    }

    std::vector<OpenClaim> open_claims() override
    {
        return list_open("SELECT number, member, claimed_at FROM nivora_claims WHERE outcome IS NULL"
                         " ORDER BY claimed_at, number",
                         false);
    }

    bool release(const std::string& number) override
    {
        return guarded([&](pqxx::connection& conn) {
            pqxx::work w(conn);
            const pqxx::result r = w.exec_params(
                "DELETE FROM nivora_claims WHERE number = $1 AND outcome IS NULL RETURNING number", number);
            w.commit();
            return !r.empty();
        });
    }

    TeamTotals totals(const std::string& day) override
    {
        return guarded([&](pqxx::connection& conn) {
            pqxx::work w(conn);
            const pqxx::row r =
                w.exec_params1("SELECT (SELECT count(*) FROM nivora_claims WHERE claimed_day = $1::date),"
                               " (SELECT count(*) FROM nivora_claims WHERE claimed_day = $1::date AND outcome = $2),"
                               " (SELECT count(*) FROM nivora_taken WHERE taken_day = $1::date)",
                               day, std::string(model::label(model::Status::SUCCESS_SENT)));
            w.commit();
            return TeamTotals{r[0].as<long long>(), r[1].as<long long>(), r[2].as<long long>()};
        });
    }

private:
    std::vector<OpenClaim> list_open(const std::string& query, bool own)
    {
        return guarded([&](pqxx::connection& conn) {
            pqxx::work w(conn);
            const pqxx::result r = own ? w.exec_params(query, member_, run_) : w.exec(query);
            w.commit();
            std::vector<OpenClaim> claims;
            for (const auto& row : r) {
                claims.push_back({row[0].as<std::string>(), row[1].as<std::string>(), row[2].as<std::string>()});
            }
            return claims;
        });
    }

    // Runs one exchange; a lost server becomes RegistryUnavailable and the
    // next call connects afresh.
    template <typename F> auto guarded(F&& exchange) -> decltype(exchange(std::declval<pqxx::connection&>()))
    {
        if (!conn_ || !conn_->is_open()) {
            conn_.reset();
            conn_ = connect(uri_, scrub_);
        }
        try {
            return exchange(*conn_);
        } catch (const RegistryRefused&) {
            throw;
        } catch (const RegistryUnavailable&) {
            throw;
        } catch (const pqxx::broken_connection& e) {
            conn_.reset();
            throw_lost(scrub_, e.what());
        } catch (const pqxx::in_doubt_error& e) {
            conn_.reset();
            throw_lost(scrub_, e.what());
        } catch (const pqxx::sql_error& e) {
            const std::string state = e.sqlstate();
            const DatabaseErrorText why = explain_database_error(e.what());
            // Connection exceptions and operator intervention (a server shutting down).
            if (state.starts_with("08") || state.starts_with("57") || state.empty()) {
                conn_.reset();
                throw RegistryUnavailable("团队数据库暂时不可用（" + scrub_.masked() + "）：" +
                                              (why.waiting_helps ? why.advice : "请稍后再试"),
                                          scrub_.clean(e.what()));
            }
            // Insufficient privilege is the one an administrator can act on from our words.
            const std::string advice = state == "42501" || why.problem == DatabaseProblem::NO_PERMISSION
                                           ? database_advice(DatabaseProblem::NO_PERMISSION)
                                           : "数据库执行出错，详细原因已写进日志。请把当天的日志发给管理员";
            throw RegistryRefused("团队数据库出错（" + scrub_.masked() + "）：" + advice, scrub_.clean(e.what()));
        } catch (const pqxx::failure& e) {
            conn_.reset();
            throw_lost(scrub_, e.what());
        }
    }

    std::string uri_;
    Scrubber scrub_;
    std::string member_;
    std::string run_;
    std::unique_ptr<pqxx::connection> conn_;
};

}  // namespace

bool team_registry_available() { return true; }

std::unique_ptr<ContactRegistry> make_team_registry(const std::string& uri, const std::string& member,
                                                    const std::string& run)
{
    return std::make_unique<TeamRegistry>(uri, member, run);
}

namespace detail {

void upgrade_team_schema(const std::string& uri, int version)
{
    const Scrubber scrub(uri);
    auto conn = connect(uri, scrub);
    upgrade_schema(*conn, version);
}

}  // namespace detail

}  // namespace nivora::data
