// Nivora.exe as users start it: the demo's options are not its own.
#include "utils/paths.h"

#include "support/child_process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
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

}  // namespace
