// One Nivora per folder: the lock holds against a second opener in this
// process and in another one, names its holder, and goes with its process.
#include "platform/os/folder_lock.h"
#include "utils/paths.h"

#include "support/child_process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

namespace nivora::platform {
namespace {

namespace fs = std::filesystem;

TEST(FolderLock, HolderTextReadsBackAndTornTextsNameNobody)
{
    const LockHolder full{.pid = 4242, .program = "Nivora.exe", .window = 0x30a1c};
    const LockHolder no_window{.pid = 7, .program = "nivora", .window = std::nullopt};
    for (const auto& h : {full, no_window}) {
        EXPECT_EQ(parse_holder(holder_text(h)), h);
    }
    struct Case {
        std::string text;
        std::uint32_t pid;
    };
    const Case cases[] = {
        {"", 0}, {"pid=", 0}, {"pid=12x\n", 0}, {"garbage", 0}, {"pid=99\r\nprogram=a b.exe\r\n", 99},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_holder(c.text).pid, c.pid);
    }
    EXPECT_EQ(parse_holder("pid=99\r\nprogram=a b.exe\r\n").program, "a b.exe");
}

TEST(FolderLock, SecondOpenerInThisProcessIsRefusedUntilTheFirstLetsGo)
{
    test::TempDir dir;
    const fs::path folder = dir / u8"销售部" / "Nivora";
    LockHolder holder;
    auto first = FolderLock::acquire(folder, holder);
    ASSERT_TRUE(first);
    first->set_window(123456);

    auto second = FolderLock::acquire(folder, holder);
    EXPECT_FALSE(second);
    EXPECT_EQ(holder.pid, current_process_id());
    EXPECT_EQ(holder.window, std::optional<std::uint64_t>(123456));
    EXPECT_FALSE(holder.program.empty());

    first.reset();
    EXPECT_TRUE(FolderLock::acquire(folder, holder));
}

TEST(FolderLock, AnotherProcessHoldsTheFolderUntilItIsKilled)
{
    test::TempDir dir;
    const fs::path folder = dir / u8"加好友工具";
    const fs::path ready = dir / "ready";
    test::ChildProcess child(HOLD_FOLDER_EXE, {utils::path_text(folder), utils::path_text(ready)}, dir / "child.txt");
    for (int i = 0; i < 3000 && !fs::exists(ready) && !child.exit_code(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(fs::exists(ready)) << "the holder did not start";
    const std::string child_pid = test::read_text(ready);

    LockHolder holder;
    EXPECT_FALSE(FolderLock::acquire(folder, holder));
    EXPECT_EQ(std::to_string(holder.pid), child_pid);
    EXPECT_NE(holder.program.find("hold_folder"), std::string::npos) << holder.program;

    // Killed without a chance to clean up: the system lets go of the lock.
    child.kill();
    child.wait();
    std::optional<FolderLock> mine;
    for (int i = 0; i < 500 && !mine; ++i) {
        mine = FolderLock::acquire(folder, holder);
        if (!mine) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    EXPECT_TRUE(mine);
}

}  // namespace
}  // namespace nivora::platform
