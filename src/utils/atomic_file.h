#pragma once

#include <filesystem>
#include <functional>
#include <string_view>

namespace nivora::utils {

namespace fs = std::filesystem;

// "<name>.tmp" beside the target.
fs::path tmp_path_for(const fs::path& target);

// Every rewrite of a file the program keeps goes through here: the new content
// is written to "<name>.tmp" beside the target and then renamed over it in one
// step, so a crash or a failed write leaves the previous file whole. On
// failure the temporary file is removed and the error (a filesystem_error or
// whatever write_tmp threw) reaches the caller.
void atomic_write(const fs::path& target, std::string_view content);
void atomic_write_with(const fs::path& target, const std::function<void(const fs::path& tmp)>& write_tmp);

// Reads a whole file; throws filesystem_error when it cannot.
std::string read_file(const fs::path& path);

}  // namespace nivora::utils
