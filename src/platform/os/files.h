#pragma once

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

// The file operations whose behaviour differs between Windows and elsewhere:
// replacing a file in one step, and asking who holds a file open.
namespace nivora::platform {

// Puts `from` in the place of `to` in one step, replacing it. On Windows the
// data reach the disk before the call returns, so a power cut after a save
// leaves the new file or the old one, never an empty one. The error is in the
// generic category: permission_denied, device_or_resource_busy (another
// program holds a file), no_space_on_device, or io_error.
std::error_code replace_file(const std::filesystem::path& from, const std::filesystem::path& to);

// Whether a failed replace may be a scanner, a sync client or the indexer
// holding the file for a moment, worth a few retries. Elsewhere than on
// Windows a file held open never stops a replace, so nothing is.
bool may_be_brief_hold(std::error_code ec);

// The names of the programs that hold `path` open, as Windows' Restart
// Manager tells them ("Microsoft Excel"); empty when it cannot tell.
std::vector<std::string> programs_holding(const std::filesystem::path& path);

}  // namespace nivora::platform
