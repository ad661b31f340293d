#include "utils/synced_folder.h"

#include "utils/paths.h"

#include <gtest/gtest.h>

namespace nivora::utils {
namespace {

TEST(SyncedFolder, TellsTheServiceByItsRootOrItsFolderName)
{
    const std::vector<SyncedRoot> roots = {{"OneDrive", to_path("/home/me/网盘同步")}};
    const struct {
        const char* folder;
        std::optional<std::string> service;
    } cases[] = {
        {"/home/me/网盘同步/工具/Nivora", "OneDrive"},
        {"/home/me/网盘同步", "OneDrive"},
        {"/home/me/网盘同步2/Nivora", std::nullopt},
        {"/home/me/OneDrive - 星河科技/Nivora", "OneDrive"},
        {"/home/me/onedrive/Nivora", "OneDrive"},
        {"/home/me/Dropbox/Nivora", "Dropbox"},
        {"/home/me/Google Drive/销售/Nivora", "Google Drive"},
        {"/home/me/我的坚果云/Nivora", "坚果云"},
        {"/home/me/Dropbox备份/Nivora", std::nullopt},
        {"/home/me/工具/Nivora", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sync_service_of(to_path(c.folder), roots), c.service) << c.folder;
    }
}

}  // namespace
}  // namespace nivora::utils
