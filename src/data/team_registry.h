#pragma once

#include "data/contact_registry.h"

#include <memory>
#include <string>

namespace nivora::data {

// The schema this program writes and reads. Each version is one step of
// upgrades, applied in order; a newer schema is refused.
inline constexpr int TEAM_SCHEMA_VERSION = 2;

// Connects to the team's PostgreSQL database, creates or upgrades its schema
// and returns the registry. Throws RegistryUnavailable when the server cannot
// be reached, RegistryRefused for everything waiting does not cure. The
// stand-in of a build without libpqxx always refuses.
std::unique_ptr<ContactRegistry> make_team_registry(const std::string& uri, const std::string& member,
                                                    const std::string& run);

namespace detail {
// Brings an empty or older database to `version` and no further (tests build
// older schemas with it).
void upgrade_team_schema(const std::string& uri, int version);
}  // namespace detail

}  // namespace nivora::data
