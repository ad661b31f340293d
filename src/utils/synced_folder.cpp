#include "utils/synced_folder.h"

#include "platform/os/process.h"
#include "utils/paths.h"
#include "utils/text.h"

#include <array>
#include <string_view>

namespace nivora::utils {

namespace fs = std::filesystem;

namespace {

// Folder names the sync clients give their own folders.
struct NamedFolder {
    std::string_view name;  // lower case
    bool prefix;            // "OneDrive - 公司名" for a work account
    std::string_view service;
};

constexpr std::array<NamedFolder, 6> NAMED_FOLDERS = {{
    {"onedrive", true, "OneDrive"},
    {"dropbox", false, "Dropbox"},
    {"google drive", false, "Google Drive"},
    {"icloud drive", false, "iCloud"},
    {"iclouddrive", false, "iCloud"},
    {"我的坚果云", false, "坚果云"},
}};

bool inside(const fs::path& folder, const fs::path& root)
{
    const fs::path f = folder.lexically_normal();
    const fs::path r = root.lexically_normal();
    auto part = f.begin();
    for (const fs::path& want : r) {
        if (want.empty()) {
            continue;  // the trailing separator of "C:\\Users\\me\\OneDrive\\"
        }
        if (part == f.end() || ascii_lower(path_text(*part)) != ascii_lower(path_text(want))) {
            return false;
        }
        ++part;
    }
    return true;
}

}  // namespace

std::vector<SyncedRoot> synced_roots_from_environment()
{
    std::vector<SyncedRoot> roots;
    for (const char* variable : {"OneDrive", "OneDriveConsumer", "OneDriveCommercial"}) {
        if (const auto value = platform::environment_variable(variable); value && !value->empty()) {
            roots.push_back({"OneDrive", to_path(*value)});
        }
    }
    return roots;
}

std::optional<std::string> sync_service_of(const fs::path& folder, const std::vector<SyncedRoot>& roots)
{
    for (const SyncedRoot& root : roots) {
        if (!root.folder.empty() && inside(folder, root.folder)) {
            return root.service;
        }
    }
    for (const fs::path& part : folder.lexically_normal()) {
        const std::string name = ascii_lower(path_text(part));
        for (const NamedFolder& named : NAMED_FOLDERS) {
            if (named.prefix ? name.starts_with(named.name) : name == named.name) {
                return std::string(named.service);
            }
        }
    }
    return std::nullopt;
}

std::string synced_folder_warning(const std::string& service, const fs::path& folder)
{
    return "程序文件夹在 " + service + " 的同步文件夹里：\n" + path_text(folder) + "\n\n" + service +
           " 会在程序保存表格后马上占用它，可能让保存失败；两台电脑同时改同一个表还会留下冲突副本。"
           "请把整个程序文件夹移到不同步的位置（例如 D:\\Nivora）再使用。";
}

}  // namespace nivora::utils
