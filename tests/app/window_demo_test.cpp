// The window demo as a newcomer meets it after scripts/run. That build has no
// OCR engine (NIVORA_WITH_OPENCV=OFF): whatever reads the simulated screens
// through the product's engine fails there at once. Here the engine's models
// are taken away, so that it cannot be made either, and a batch started in
// the window must still run to its end.
#include "data/config.h"
#include "data/excel_io.h"
#include "data/xlsx/workbook.h"
#include "sim/wechat/journal.h"
#include "utils/paths.h"

#include "support/child_process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace nivora;

// A fresh root folder with settings that keep a real-time batch short.
struct Home {
    test::TempDir dir;
    test::ScopedEnv env{"NIVORA_HOME", utils::path_text(dir.path())};
    fs::path console = dir.path() / "console.txt";

    Home()
    {
        data::Settings s;
        s.humanize = false;
        s.interval_min = 5;
        s.interval_max = 5;
        s.status_feedback = "关闭";
        data::save(s);
    }

    // Runs nivora-demo until it ends, killed after `limit` seconds.
    std::optional<int> run(const std::vector<std::string>& args, double limit = 90)
    {
        test::ChildProcess child(NIVORA_DEMO_EXE, args, console);
        const auto start = std::chrono::steady_clock::now();
        while (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < limit) {
            if (const auto code = child.exit_code()) {
                return code;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        child.kill();
        return std::nullopt;
    }

    std::vector<std::string> statuses() const
    {
        std::vector<std::string> out;
        const fs::path output = dir.path() / "data" / u8"输出结果.xlsx";
        if (fs::exists(output)) {
            const auto values = xlsx::read_values(output);
            for (std::size_t r = 2; r <= values.rows.size(); ++r) {
                out.push_back(data::cell_text(values.at(r, 6)));
            }
        }
        return out;
    }
};

TEST(WindowDemo, WithoutTheProductsOcrEngineABatchStartedInTheWindowRunsToItsEnd)
{
    test::TempDir models;  // empty: the product's engine cannot be made
    test::ScopedEnv no_engine{"NIVORA_OCR_MODELS", utils::path_text(models.path())};
    Home home;
    const std::string scenario = utils::path_text(fs::path(NIVORA_SCENARIOS) / "basic.json");

    const auto code = home.run({"--autostart", "--scenario", scenario});
    ASSERT_TRUE(code.has_value()) << "still running after 90 s\n" << test::read_text(home.console);
    EXPECT_EQ(*code, 0) << test::read_text(home.console);
    EXPECT_EQ(home.statuses(), (std::vector<std::string>{"已发送申请", "已是好友", "失败-搜索不到", "失败-号码异常"}));
    const auto applications = sim::wechat::load_journal(home.dir.path() / "logs" / "sim-journal.jsonl");
    ASSERT_EQ(applications.size(), 1u);
    EXPECT_EQ(applications[0].phone, "13800001111");
}

TEST(WindowDemo, AskedToReadThePixelsWithoutTheEngineItSaysSoBeforeAnyWindow)
{
    test::TempDir models;
    test::ScopedEnv no_engine{"NIVORA_OCR_MODELS", utils::path_text(models.path())};
    Home home;
    const auto code = home.run({"--autostart", "--real-ocr"});
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 1);
    const std::string text = test::read_text(home.console);
    EXPECT_NE(text.find("文字识别"), std::string::npos) << text;
    EXPECT_FALSE(fs::exists(home.dir.path() / "data" / u8"输入数据.xlsx"));
}

}  // namespace
