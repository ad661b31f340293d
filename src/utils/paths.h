#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// Everything the program keeps lives under one root folder: the executable's
// folder, or NIVORA_HOME when that is set. Texts are UTF-8 throughout; these
// two conversions are the only way between a text and a path, so Chinese file
// names survive on Windows too.
namespace nivora::utils {

namespace fs = std::filesystem;

fs::path to_path(std::string_view utf8);
std::string path_text(const fs::path& p);

// The folder that holds the running executable, links resolved.
fs::path exe_dir();

fs::path app_dir();
fs::path data_dir();
fs::path logs_dir();
fs::path config_path();
fs::path checkpoint_path();
fs::path asset_path(std::string_view name);
// A settings path made absolute: relative values are taken from the root.
fs::path resolve_path(std::string_view value);

}  // namespace nivora::utils
