// Nivora.exe as users start it: the demo's options are not its own.
#include "utils/paths.h"

#include "support/child_process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace nivora;

TEST(Product, TheDemosOptionsRunNoDemo)
{
    test::TempDir dir;
    test::ScopedEnv home{"NIVORA_HOME", utils::path_text(dir.path() / "home")};
    // No display: the program cannot open its window and says what it can do instead.
    test::ScopedEnv qt{"QT_QPA_PLATFORM", ""};
    test::ScopedEnv x{"DISPLAY", ""};
    test::ScopedEnv wayland{"WAYLAND_DISPLAY", ""};
    const std::vector<std::vector<std::string>> cases = {
        {"--demo"},
        {"--demo", "--headless"},
        {"--headless", "--scenario", utils::path_text(dir.path() / "s.json")},
        {"--real-clock", "--real-ocr"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args.front());
        const fs::path console = dir.path() / "console.txt";
        fs::remove(console);
        test::ChildProcess child(NIVORA_EXE, args, console);
        EXPECT_EQ(child.wait(), 1);
        std::string said = test::read_text(console);
        std::erase(said, '\r');  // Windows ends the line with CR LF
        EXPECT_EQ(said, "没有可用的图形界面，无法打开主窗口。可以用 --selfcheck 做环境自检。\n");
        EXPECT_FALSE(fs::exists(dir.path() / "home" / "data"));
    }
}

TEST(Product, ASecondRunSaysWhichProcessHoldsTheFolderAndLeavesItAlone)
{
    test::TempDir dir;
    const fs::path root = dir / u8"加好友工具";
    test::ScopedEnv home{"NIVORA_HOME", utils::path_text(root)};
    const fs::path ready = dir / "ready";
    test::ChildProcess holder(HOLD_FOLDER_EXE, {utils::path_text(root), utils::path_text(ready)}, dir / "holder.txt");
    for (int i = 0; i < 3000 && !fs::exists(ready) && !holder.exit_code(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(fs::exists(ready)) << "the holder did not start";

    const fs::path console = dir / "console.txt";
    test::ChildProcess second(NIVORA_EXE, {"--run"}, console);
    EXPECT_EQ(second.wait(), 4);
    const std::string said = test::read_text(console);
    EXPECT_NE(said.find("这个文件夹已经有一个 Nivora 在用"), std::string::npos) << said;
    EXPECT_NE(said.find("hold_folder"), std::string::npos) << said;
    EXPECT_NE(said.find("进程号 " + test::read_text(ready)), std::string::npos) << said;
    EXPECT_FALSE(fs::exists(root / "data")) << "the second run touched the folder";
}

}  // namespace
