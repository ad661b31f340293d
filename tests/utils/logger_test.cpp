#include "utils/logger.h"

#include "utils/error_text.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

namespace nivora::utils {
namespace {

namespace fs = std::filesystem;
using test::read_text;
using test::TempDir;
using test::write_text;

std::vector<std::string> lines_of(const fs::path& p)
{
    std::istringstream in(read_text(p));
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) {
        out.push_back(line);
    }
    return out;
}

void write_size(const fs::path& p, std::uintmax_t size)
{
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.seekp(static_cast<std::streamoff>(size) - 1);
    out.put('x');
}

TEST(Logger, WritesTimeLevelAndMessageToTheDayFile)
{
    TempDir dir;
    FakeClock clock(from_local(2025, 3, 14, 14, 25, 30));
    Logger log(dir.path(), clock, false);
    log.info("开始");
    log("第二行");
    log.debug("hidden");
    log.error("失败", std::runtime_error("boom"));

    const auto lines = lines_of(dir / "Nivora_20250314.log");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "2025-03-14 14:25:30 [INFO] 开始");
    EXPECT_EQ(lines[1], "2025-03-14 14:25:30 [INFO] 第二行");
    EXPECT_EQ(lines[2], "2025-03-14 14:25:30 [ERROR] 失败");
    EXPECT_NE(lines[3].find("boom"), std::string::npos);
}

TEST(Logger, ErrorsAreLoggedWithTheirMessageAndKindNeverATypeName)
{
    struct Kinded final : std::runtime_error, KindedError {
        Kinded() : std::runtime_error("读不了") {}
        std::string kind_text() const override { return "工作簿错误：文件已损坏"; }
    };
    const std::filesystem::filesystem_error fs_error("copy", std::make_error_code(std::errc::permission_denied));
    const struct {
        const std::exception& error;
        std::string want;
    } cases[] = {
        {std::runtime_error("boom"), "boom（运行错误）"},
        {std::invalid_argument("bad"), "bad（程序内部错误）"},
        {std::bad_alloc(), std::string(std::bad_alloc().what()) + "（内存不足）"},
        {Kinded(), "读不了（工作簿错误：文件已损坏）"},
        {fs_error, std::string(fs_error.what()) + "（文件错误：" + fs_error.code().message() + "）"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(describe_error(c.error), c.want);
    }

    TempDir dir;
    FakeClock clock(from_local(2025, 3, 14, 14, 25, 30));
    Logger log(dir.path(), clock, false);
    log.error("失败", Kinded());
    const auto lines = lines_of(dir / "Nivora_20250314.log");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "读不了（工作簿错误：文件已损坏）");
}

TEST(Logger, DebugLinesOnlyOnceSwitchedOnAndNeverOffAgain)
{
    TempDir dir;
    FakeClock clock(from_local(2025, 3, 14));
    Logger log(dir.path(), clock, false);
    log.debug("a");
    log.enable_debug();
    log.debug("b");
    const auto lines = lines_of(dir / "Nivora_20250314.log");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "2025-03-14 00:00:00 [DEBUG] b");
}

TEST(Logger, MidnightStartsANewDayFile)
{
    TempDir dir;
    FakeClock clock(from_local(2025, 3, 14, 23, 59, 59));
    Logger log(dir.path(), clock, false);
    log.info("before");
    clock.advance(std::chrono::seconds(2));
    log.info("after");
    EXPECT_EQ(lines_of(dir / "Nivora_20250314.log").size(), 1u);
    EXPECT_EQ(lines_of(dir / "Nivora_20250315.log"), std::vector<std::string>{"2025-03-15 00:00:01 [INFO] after"});
    EXPECT_EQ(log.current_path(), dir / "Nivora_20250315.log");
}

TEST(Logger, RotatesOnlyAboveMaxBytes)
{
    TempDir dir;
    FakeClock clock(from_local(2025, 3, 14, 14, 25, 30));
    const auto day = dir / "Nivora_20250314.log";
    const auto rotated = dir / "Nivora_20250314_142530.log";
    Logger log(dir.path(), clock, false);

    write_size(day, MAX_BYTES);
    log.info("at the limit");
    EXPECT_FALSE(fs::exists(rotated));
    EXPECT_EQ(fs::file_size(day), MAX_BYTES + std::string("2025-03-14 14:25:30 [INFO] at the limit\n").size());

    write_size(day, MAX_BYTES + 1);
    write_text(rotated, "an older rotation of the same second");
    log.info("over the limit");
    ASSERT_TRUE(fs::exists(rotated));
    EXPECT_EQ(fs::file_size(rotated), MAX_BYTES + 1);
    EXPECT_EQ(lines_of(day), std::vector<std::string>{"2025-03-14 14:25:30 [INFO] over the limit"});
}

TEST(Logger, CleanUpDeletesOnlyOldLogFiles)
{
    TempDir dir;
    const auto now = from_local(2025, 3, 14, 12);
    FakeClock clock(now);
    const auto age = [&](const std::string& name, int days) {
        write_text(dir / name, "x");
        const auto t = now - std::chrono::hours(24 * days);
        fs::last_write_time(dir / name, std::chrono::file_clock::from_sys(t));
    };
    age("Nivora_20250211.log", 31);
    age("Nivora_20250211_101010.log", 31);
    age("Nivora_20250213.log", 29);
    age("自检结果.txt", 400);
    age("step_search_120000.png", 400);
    age("other.log", 400);

    Logger log(dir.path(), clock, false);

    EXPECT_FALSE(fs::exists(dir / "Nivora_20250211.log"));
    EXPECT_FALSE(fs::exists(dir / "Nivora_20250211_101010.log"));
    for (const char* kept : {"Nivora_20250213.log", "自检结果.txt", "step_search_120000.png", "other.log"}) {
        EXPECT_TRUE(fs::exists(dir / kept)) << kept;
    }
}

TEST(Logger, ThreadsNeverInterleaveInsideALine)
{
    TempDir dir;
    FakeClock clock(from_local(2025, 3, 14));
    Logger log(dir.path(), clock, false);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 300; ++i) {
                log.info("thread " + std::to_string(t) + " line " + std::to_string(i) + " 中文内容");
            }
        });
    }
    for (auto& th : threads) {
        th.join();
    }
    const auto lines = lines_of(dir / "Nivora_20250314.log");
    ASSERT_EQ(lines.size(), 1200u);
    const std::regex form(R"(2025-03-14 00:00:00 \[INFO\] thread \d line \d+ 中文内容)");
    for (const auto& line : lines) {
        ASSERT_TRUE(std::regex_match(line, form)) << line;
    }
}

TEST(Logger, AnUnwritableFolderLosesTheLineQuietly)
{
    TempDir dir;
    FakeClock clock(from_local(2025, 3, 14));
    Logger log(dir / "missing", clock, false);
    EXPECT_NO_THROW(log.info("lost"));
    EXPECT_NO_THROW(log.error("lost", std::runtime_error("x")));
}

}  // namespace
}  // namespace nivora::utils
