#pragma once

#include <optional>
#include <string>
#include <vector>

namespace nivora::app {

// "--team-claims" lists the team's claims that have no outcome (a PC may have
// died after sending); "--release-claim <number>" releases one after a person
// has checked in WeChat that nothing was sent. Nothing when the arguments ask
// for neither; otherwise the exit code.
std::optional<int> run_claims_command(const std::vector<std::string>& args);

}  // namespace nivora::app
