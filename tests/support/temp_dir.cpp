#include "support/temp_dir.h"

#include "platform/os/process.h"
#include "utils/paths.h"

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

namespace nivora::test {

TempDir::TempDir()
{
    std::random_device rd;
    const auto base = std::filesystem::temp_directory_path();
    do {
        path_ = base / ("nivora-test-" + std::to_string(rd()));
    } while (std::filesystem::exists(path_));
    std::filesystem::create_directories(path_);
}

std::filesystem::path TempDir::operator/(const char* name) const { return path_ / utils::to_path(name); }

TempDir::~TempDir()
{
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

ScopedEnv::ScopedEnv(const char* name, const std::string& value) : name_(name)
{
    const auto old = platform::environment_variable(name);
    had_ = old.has_value();
    if (had_) {
        old_ = *old;
    }
    platform::set_environment_variable(name, value);
}

ScopedEnv::~ScopedEnv()
{
    if (had_) {
        platform::set_environment_variable(name_, old_);
    } else {
        platform::unset_environment_variable(name_);
    }
}

void write_text(const std::filesystem::path& p, const std::string& content)
{
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << content;
}

std::string read_text(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace nivora::test
