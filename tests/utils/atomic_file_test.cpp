#include "utils/atomic_file.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace nivora::utils {
namespace {

using test::read_text;
using test::TempDir;
using test::write_text;

TEST(AtomicFile, ReplacesTheTargetAndLeavesNoTemporaryFile)
{
    TempDir dir;
    const auto target = dir / "config.json";
    write_text(target, "old");
    atomic_write(target, "new");
    EXPECT_EQ(read_text(target), "new");
    EXPECT_FALSE(fs::exists(tmp_path_for(target)));
}

TEST(AtomicFile, AWriteThatFailsMidwayKeepsThePreviousFile)
{
    TempDir dir;
    const auto target = dir / u8"输出结果.xlsx";
    write_text(target, "previous");
    EXPECT_THROW(atomic_write_with(target,
                                   [](const fs::path& tmp) {
                                       write_text(tmp, "half");
                                       throw std::runtime_error("disk full");
                                   }),
                 std::runtime_error);
    EXPECT_EQ(read_text(target), "previous");
    EXPECT_FALSE(fs::exists(tmp_path_for(target)));
}

TEST(AtomicFile, AFailedRenameKeepsThePreviousFileAndRemovesTheTemporary)
{
    TempDir dir;
    // A folder in the target's place cannot be replaced by a file.
    const auto target = dir / "checkpoint.json";
    fs::create_directories(target / "inside");
    EXPECT_THROW(atomic_write(target, "{}"), fs::filesystem_error);
    EXPECT_TRUE(fs::is_directory(target / "inside"));
    EXPECT_FALSE(fs::exists(tmp_path_for(target)));
}

TEST(AtomicFile, AMissingFolderIsAFileSystemError)
{
    TempDir dir;
    EXPECT_THROW(atomic_write(dir / "no" / "such" / "file.json", "x"), fs::filesystem_error);
}

}  // namespace
}  // namespace nivora::utils
