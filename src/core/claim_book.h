#pragma once

#include "core/model_names.h"
#include "core/scheduler_deps.h"
#include "data/contact_registry.h"

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace nivora::data {
class LedgerSnapshot;
}

namespace nivora::core {

class PauseGate;
class Reporter;

// The batch's side of the registry of taken numbers: a number is claimed
// before it is searched, and its outcome written once its row is in the
// ledger. While the registry is out of reach the batch waits (a stop raises
// Interrupted); a registry that refuses ends the batch (EnvError).
class ClaimBook {
public:
    ClaimBook(Reporter& reporter, PauseGate& gate, const utils::Clock& clock, utils::Random& random,
              RegistryOpener open_registry);
    ~ClaimBook();
    ClaimBook(const ClaimBook&) = delete;
    ClaimBook& operator=(const ClaimBook&) = delete;

    // Opens the registry the settings ask for.
    void connect(const data::Settings& settings);
    // Whether colleagues share the registry.
    bool shared() const { return registry_ && registry_->shared(); }
    // Earlier runs' claims of this member get their outcome from the ledger.
    void settle_earlier_claims(const data::LedgerSnapshot& ledger);

    data::ClaimResult claim(const std::string& number);
    // A claimed number's end; it reaches the registry once its row is in the ledger.
    void note_outcome(const std::string& number, Status state, bool may_retry);
    // A number skipped because a colleague holds it, for the team's figures.
    void note_taken(const std::string& number, const data::ClaimHolder& holder);
    // Writes the outcomes whose rows are in the ledger; what cannot be written now waits.
    void write_outcomes();
    // Gives back this run's claims that reached no outcome; numbers that may
    // have been sent (`maybe_sent`) keep theirs until the ledger takes the row.
    void release_unfinished(const std::set<std::string>& maybe_sent) noexcept;

private:
    // Calls the registry until it answers, waiting while it is out of reach.
    void with_registry(const std::function<void(data::ContactRegistry&)>& call);
    // Runs `attempt` until the registry answers, pausing while it is out of
    // reach; a refusal ends the batch. True when it had to wait.
    bool wait_out_unreachable_registry(const std::function<void()>& attempt);
    void show_team_totals() noexcept;

    Reporter& reporter_;
    PauseGate& gate_;
    const utils::Clock& clock_;
    utils::Random& random_;
    RegistryOpener open_registry_;
    std::unique_ptr<data::ContactRegistry> registry_;
    // Claims of this run whose outcome is not in the registry yet.
    std::set<std::string> granted_;
    // Outcomes of the row under way, and outcomes waiting for the registry.
    std::vector<data::ClaimOutcome> noted_;
    std::vector<data::ClaimOutcome> unwritten_;
};

}  // namespace nivora::core
