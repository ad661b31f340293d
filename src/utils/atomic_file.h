#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <span>
#include <string_view>
#include <system_error>

namespace nivora::utils {

namespace fs = std::filesystem;

// "<name>.tmp" beside the target.
fs::path tmp_path_for(const fs::path& target);

// Every rewrite of a file the program keeps goes through here: the new content
// is written to "<name>.tmp" beside the target and then renamed over it in one
// step, so a crash or a failed write leaves the previous file whole. A
// replace refused because another program holds one of the files for a moment
// (a virus scanner, a sync client, the search indexer) is tried again for
// about a second and a half before it counts as failed. On failure the
// temporary file is removed and the error (a filesystem_error or whatever
// write_tmp threw) reaches the caller.
void atomic_write(const fs::path& target, std::string_view content);
void atomic_write_with(const fs::path& target, const std::function<void(const fs::path& tmp)>& write_tmp);

// The waits between the tries of a replace that another program refuses.
inline constexpr std::chrono::milliseconds REPLACE_RETRY_WAITS[] = {
    std::chrono::milliseconds(50), std::chrono::milliseconds(100), std::chrono::milliseconds(200),
    std::chrono::milliseconds(400), std::chrono::milliseconds(800)};

// Runs `attempt` until it succeeds, fails for good, or the waits are used up,
// waiting each of `waits` in turn (through `wait`) after a failure that
// `brief` calls a brief hold. Returns the last attempt's error.
std::error_code retry_brief_holds(const std::function<std::error_code()>& attempt,
                                  const std::function<bool(std::error_code)>& brief,
                                  std::span<const std::chrono::milliseconds> waits,
                                  const std::function<void(std::chrono::milliseconds)>& wait);

// Reads a whole file; throws filesystem_error when it cannot.
std::string read_file(const fs::path& path);

}  // namespace nivora::utils
