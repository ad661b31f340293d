#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace nivora::data {

struct Settings;

// Who holds a number that this PC may not apply to.
struct ClaimHolder {
    std::string member;
    std::string day;   // YYYY-MM-DD of the claim
    bool own = false;  // this member, from an earlier run
    bool has_outcome = false;
};

// The answer to a claim: granted, or the holder.
struct ClaimResult {
    bool granted = false;
    std::optional<ClaimHolder> holder;
};

// A claim's end, written once the ledger holds the row. `may_retry`: no
// application went out, so this member may claim the number again (a retry).
struct ClaimOutcome {
    std::string number;
    std::string outcome;
    bool may_retry = false;
};

// A claim without an outcome: its PC may have died after the send.
struct OpenClaim {
    std::string number;
    std::string member;
    std::string claimed_at;
};

// The team's figures for one day.
struct TeamTotals {
    long long claimed = 0;
    long long sent = 0;
    long long taken = 0;  // numbers skipped because a colleague held them
};

// A registry failure: the Chinese message for the user, and the database's
// own words (English, password scrubbed) for the log; empty when there are none.
class RegistryError : public std::runtime_error {
public:
    explicit RegistryError(const std::string& message, std::string detail = {})
        : std::runtime_error(message), detail_(std::move(detail))
    {
    }
    const std::string& detail() const { return detail_; }

private:
    std::string detail_;
};

// The registry cannot be reached now; the batch waits for it to come back.
class RegistryUnavailable : public RegistryError {
public:
    using RegistryError::RegistryError;
};

// The registry refuses this program: a bad address, a wrong password, a
// schema it does not know. Waiting does not help; the text says what to fix.
class RegistryRefused : public RegistryError {
public:
    using RegistryError::RegistryError;
};

// The line a log keeps of a registry failure: the message, then the
// database's own words when there are any.
std::string registry_log_line(const std::string& message, const std::string& detail);
std::string registry_log_line(const RegistryError& e);

// The record of which numbers have been taken, by whom. The engine claims a
// number before it searches it and writes the outcome once the ledger has the
// row; it never knows whether the record is this PC's own or the team's.
// Every call may throw RegistryUnavailable or RegistryRefused.
class ContactRegistry {
public:
    virtual ~ContactRegistry() = default;

    // Whether colleagues share the record (the team registry).
    virtual bool shared() const = 0;
    // Takes the number for this member and run, atomically. A number this run
    // already holds is granted again; so is one this member ended with
    // `may_retry`. `at` is the local time "YYYY-MM-DD HH:MM:SS".
    virtual ClaimResult claim(const std::string& number, const std::string& at) = 0;
    virtual void record_outcome(const ClaimOutcome& outcome, const std::string& at) = 0;
    // Gives back a claim of this run that has no outcome (nothing was sent).
    virtual void release_own(const std::string& number) = 0;
    // Counts a number skipped because a colleague holds it.
    virtual void note_taken(const std::string& number, const ClaimHolder& holder, const std::string& at) = 0;
    // This member's claims without an outcome from earlier runs.
    virtual std::vector<OpenClaim> own_open_claims() = 0;
    // Every claim without an outcome, for a person to look at.
    virtual std::vector<OpenClaim> open_claims() = 0;
    // Releases a claim without an outcome, whoever made it; false when there is none.
    virtual bool release(const std::string& number) = 0;
    virtual TeamTotals totals(const std::string& day) = 0;
};

// What the settings ask for: the local registry without `team_database`,
// the team registry with it. `run` tells this run's claims from earlier ones.
// A team registry is connected and its schema checked before it is returned.
std::unique_ptr<ContactRegistry> open_contact_registry(const Settings& settings, const std::string& run);

// Whether this build can use a team registry at all.
bool team_registry_available();

// The member name claims carry: `team_member`, or the computer's name.
std::string team_member_name(const Settings& settings);

// The address with any password replaced by "***", for logs, panels and messages.
std::string mask_database_uri(const std::string& uri);

// Whether the text is a PostgreSQL URI ("postgresql://" or "postgres://").
bool looks_like_database_uri(const std::string& uri);

// The team's registry reached from the parameters panel: connects, checks the
// schema and answers in one Chinese line ("连接成功…" or what is wrong).
struct ConnectionCheck {
    bool ok = false;
    std::string message;
    // The database's own words when it failed, for the log only.
    std::string detail;
};
ConnectionCheck check_team_connection(const Settings& settings);

}  // namespace nivora::data
