#include "utils/atomic_file.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <system_error>
#include <vector>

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

namespace nivora::utils {
namespace {

using std::chrono::milliseconds;

// A replace refused by a brief hold is tried again after each wait in turn,
// a lasting failure or another error stops at once, and a success ends it.
TEST(ReplaceRetry, TriesAgainOnlyWhileTheHoldMayBeBrief)
{
    const auto busy = std::make_error_code(std::errc::device_or_resource_busy);
    const auto full = std::make_error_code(std::errc::no_space_on_device);
    const struct {
        std::vector<std::error_code> results;  // of the attempts, in order
        int attempts;
        std::vector<long long> waited;
        std::error_code outcome;
    } cases[] = {
        {{{}}, 1, {}, {}},
        {{busy, busy, {}}, 3, {50, 100}, {}},
        {{full}, 1, {}, full},
        {{busy, full}, 2, {50}, full},
        {{busy, busy, busy, busy, busy, busy}, 6, {50, 100, 200, 400, 800}, busy},
    };
    for (const auto& c : cases) {
        int attempts = 0;
        std::vector<long long> waited;
        const std::error_code outcome =
            retry_brief_holds([&] { return c.results.at(static_cast<std::size_t>(attempts++)); },
                              [&](std::error_code ec) { return ec == busy; }, REPLACE_RETRY_WAITS,
                              [&](milliseconds d) { waited.push_back(d.count()); });
        EXPECT_EQ(attempts, c.attempts);
        EXPECT_EQ(waited, c.waited);
        EXPECT_EQ(outcome, c.outcome);
    }
}

}  // namespace
}  // namespace nivora::utils
