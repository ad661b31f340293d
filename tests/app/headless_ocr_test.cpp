// The headless runner with the product's OCR engine reading the simulated
// client's drawn pixels instead of the simulator's own text boxes.
#include "data/excel_io.h"
#include "data/xlsx/workbook.h"
#include "sim/wechat/journal.h"
#include "utils/paths.h"

#include "support/child_process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace nivora;

struct HeadlessRun {
    int code = -1;
    std::string console;
    std::vector<sim::wechat::Application> applications;
    std::vector<std::string> statuses;  // the output ledger's status column
};

// One headless run from a fresh root folder.
HeadlessRun run_headless(const std::vector<std::string>& extra_args)
{
    test::TempDir dir;
    test::ScopedEnv env{"NIVORA_HOME", utils::path_text(dir.path())};
    const fs::path console = dir.path() / "console.txt";
    std::vector<std::string> args{"--headless"};
    args.insert(args.end(), extra_args.begin(), extra_args.end());
    HeadlessRun run;
    test::ChildProcess child(NIVORA_DEMO_EXE, args, console);
    run.code = child.wait();
    run.console = test::read_text(console);
    run.applications = sim::wechat::load_journal(dir.path() / "logs" / "sim-journal.jsonl");
    const fs::path output = dir.path() / "data" / u8"输出结果.xlsx";
    if (fs::exists(output)) {
        const auto values = xlsx::read_values(output);
        for (std::size_t r = 2; r <= values.rows.size(); ++r) {
            run.statuses.push_back(data::cell_text(values.at(r, 6)));
        }
    }
    return run;
}

TEST(HeadlessRealOcr, ReadingTheDrawnPixelsGivesTheSameBatchAsTheSimulatorsOwnText)
{
    const std::string scenario = utils::path_text(fs::path(NIVORA_SCENARIOS) / "basic.json");
    const HeadlessRun simulated = run_headless({"--scenario", scenario});
    const HeadlessRun real = run_headless({"--real-ocr", "--scenario", scenario});

    ASSERT_EQ(real.code, 0) << real.console;
    EXPECT_EQ(real.statuses, (std::vector<std::string>{"已发送申请", "已是好友", "失败-搜索不到", "失败-号码异常"}));
    EXPECT_EQ(real.statuses, simulated.statuses);
    ASSERT_EQ(real.applications.size(), 1u) << real.console;
    ASSERT_EQ(simulated.applications.size(), 1u);
    EXPECT_EQ(real.applications[0].phone, "13800001111");
    EXPECT_EQ(real.applications[0].greeting, simulated.applications[0].greeting);
    EXPECT_EQ(real.applications[0].remark, simulated.applications[0].remark);
    EXPECT_EQ(real.applications[0].tags, simulated.applications[0].tags);
}

TEST(HeadlessRealOcr, WithoutItsModelsTheRunSaysSoInOneLineAndWritesNothing)
{
    test::TempDir models;  // empty
    test::ScopedEnv env{"NIVORA_OCR_MODELS", utils::path_text(models.path())};
    test::TempDir dir;
    test::ScopedEnv home{"NIVORA_HOME", utils::path_text(dir.path() / "home")};
    const fs::path console = dir.path() / "console.txt";
    const std::string scenario = utils::path_text(fs::path(NIVORA_SCENARIOS) / "basic.json");
    test::ChildProcess child(NIVORA_DEMO_EXE, {"--headless", "--real-ocr", "--scenario", scenario}, console);

    EXPECT_EQ(child.wait(), 1);
    const std::string text = test::read_text(console);
    EXPECT_EQ(text, "找不到文字识别模型：" + utils::path_text(models.path() / "det.onnx") + "\n");
    EXPECT_FALSE(fs::exists(dir.path() / "home"));
}

}  // namespace
