#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// Whether the program's folder lies inside a folder that a cloud client keeps
// in sync: such a client holds each table for a moment after every save and
// leaves conflict copies when two PCs change one file.
namespace nivora::utils {

struct SyncedRoot {
    std::string service;  // as the user knows it: "OneDrive"
    std::filesystem::path folder;
};

// The synced folders this user's environment names (OneDrive's variables).
std::vector<SyncedRoot> synced_roots_from_environment();

// The service that keeps `folder` in sync: one of `roots` holds it, or one of
// its folders bears a sync client's own name. Nothing when neither.
std::optional<std::string> sync_service_of(const std::filesystem::path& folder, const std::vector<SyncedRoot>& roots);

// The warning shown once at start when the program's folder is synced.
std::string synced_folder_warning(const std::string& service, const std::filesystem::path& folder);

}  // namespace nivora::utils
