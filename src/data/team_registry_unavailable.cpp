// The team registry of a build without libpqxx (the mingw-w64 proof build):
// the program runs alone, and a set `team_database` says why it cannot share.
#include "data/team_registry.h"

namespace nivora::data {

namespace {
constexpr const char* NO_TEAM_MODE = "这个版本不含团队查重（构建时没有 libpqxx），请清空「团队数据库」后单机使用";
}  // namespace

bool team_registry_available() { return false; }

std::unique_ptr<ContactRegistry> make_team_registry(const std::string&, const std::string&, const std::string&)
{
    throw RegistryRefused(NO_TEAM_MODE);
}

namespace detail {
void upgrade_team_schema(const std::string&, int) { throw RegistryRefused(NO_TEAM_MODE); }
}  // namespace detail

}  // namespace nivora::data
