#include "utils/paths.h"

#include "utils/logger.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace nivora::utils {
namespace {

using test::ScopedEnv;
using test::TempDir;

TEST(Paths, HomeFolderIsCreatedAndHoldsEverything)
{
    TempDir dir;
    const auto root = dir / "a" / u8"新建文件夹";
    ScopedEnv home("NIVORA_HOME", path_text(root));

    EXPECT_EQ(app_dir(), root);
    EXPECT_TRUE(fs::is_directory(root));
    EXPECT_EQ(data_dir(), root / "data");
    EXPECT_EQ(logs_dir(), root / "logs");
    EXPECT_TRUE(fs::is_directory(root / "data"));
    EXPECT_TRUE(fs::is_directory(root / "logs"));
    EXPECT_EQ(config_path(), root / "config.json");
    EXPECT_EQ(checkpoint_path(), root / "data" / "checkpoint.json");
    // Assets ship with the program and do not follow the home folder.
    EXPECT_EQ(asset_path("Nivora.ico").parent_path(), exe_dir() / "assets");
    EXPECT_TRUE(fs::exists(asset_path("Nivora.ico")));
}

TEST(Paths, EmptyHomeMeansTheExecutablesFolder)
{
    ScopedEnv home("NIVORA_HOME", "");
    EXPECT_EQ(app_dir(), exe_dir());
}

TEST(Paths, ResolvesSettingsPathsAgainstTheRoot)
{
    TempDir dir;
    ScopedEnv home("NIVORA_HOME", path_text(dir.path()));
    EXPECT_EQ(resolve_path("data/输入数据.xlsx"), dir.path() / "data" / u8"输入数据.xlsx");
#ifdef _WIN32
    const std::string elsewhere = "D:\\elsewhere\\名单.xlsx";  // a bare "\\elsewhere" keeps the root's drive
#else
    const std::string elsewhere = "/elsewhere/名单.xlsx";
#endif
    EXPECT_EQ(resolve_path(elsewhere), to_path(elsewhere));
}

TEST(Paths, Utf8TextRoundTripsThroughPaths)
{
    const std::string name = "输出历史_2025-03.xlsx";
    EXPECT_EQ(path_text(to_path(name)), name);
}

TEST(Paths, ProcessLoggerKeepsDebugOnOnceAsked)
{
    TempDir dir;
    ScopedEnv home("NIVORA_HOME", path_text(dir.path()));
    Logger& first = get_logger(true);
    Logger& second = get_logger(false);
    EXPECT_EQ(&first, &second);
    EXPECT_TRUE(second.debug_enabled());
}

}  // namespace
}  // namespace nivora::utils
