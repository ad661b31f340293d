// A table held open by another Windows process without sharing, as Excel
// holds an open workbook: the save fails with the user's message and leaves
// the file as it was.
#include "data/excel_io.h"
#include "data/ledger.h"
#include "data/table_saver.h"
#include "utils/paths.h"

#include "support/child_process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string_view>
#include <thread>

namespace nivora::data {
namespace {

using test::TempDir;

// Starts the holder and waits until it holds the file: until it is killed,
// or for `ms` milliseconds.
std::unique_ptr<test::ChildProcess> hold(const fs::path& file, const fs::path& folder, int ms = -1)
{
    const fs::path ready = folder / "held";
    std::vector<std::string> args{utils::path_text(file), utils::path_text(ready)};
    if (ms >= 0) {
        args.push_back(std::to_string(ms));
    }
    auto holder = std::make_unique<test::ChildProcess>(HOLD_FILE_EXE, args, folder / "holder.txt");
    for (int i = 0; i < 3000 && !fs::exists(ready); ++i) {
        if (holder->exit_code()) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(fs::exists(ready)) << "the holder did not start";
    return holder;
}

model::Row sent_row(std::string company, std::string phone)
{
    model::Row row;
    row.index = 1;
    row.company = std::move(company);
    row.name = "张三";
    row.phone = std::move(phone);
    row.set_state(model::Status::SUCCESS_SENT);
    return row;
}

TEST(TableHeldElsewhere, SaveFailsWithTheUsersMessageLeavesTheFileAndNoTemporaryFile)
{
    TempDir dir;
    const fs::path folder = dir / u8"新建文件夹";
    const fs::path ledger = ensure_result_files(folder).first;
    OutputWriter writer(ledger, 1);
    writer.append(sent_row("甲公司", "13800000001"));
    ASSERT_TRUE(writer.flush());
    const std::string before = test::read_text(ledger);

    auto holder = hold(ledger, folder);
    writer.append(sent_row("乙公司", "13800000002"));
    EXPECT_THROW(writer.flush(), SaveFailed);
    EXPECT_EQ(writer.unsaved(), 1);  // kept for the next save

    const std::string_view headers[] = {"公司"};
    xlsx::Workbook book = new_table("输出结果", headers, {});
    try {
        atomic_saver().save(book, ledger);
        ADD_FAILURE() << "saved over a held file";
    } catch (const SaveFailed& e) {
        EXPECT_EQ(e.message(), save_failed_message(ledger));
    }
    EXPECT_FALSE(fs::exists(fs::path(ledger) += ".tmp"));
    holder->kill();
    EXPECT_EQ(test::read_text(ledger), before);

    // Once the other program lets go, the row kept in memory is saved.
    EXPECT_TRUE(writer.close());
    EXPECT_EQ(count_output_rows(ledger), 2);
}

// A scanner or a sync client that holds the table for half a second is
// waited out: the save goes through and the batch never hears of it.
TEST(TableHeldElsewhere, ABriefHoldIsWaitedOut)
{
    TempDir dir;
    const fs::path folder = dir / u8"新建文件夹";
    const fs::path ledger = ensure_result_files(folder).first;
    OutputWriter writer(ledger, 1);
    auto holder = hold(ledger, folder, 500);
    writer.append(sent_row("甲公司", "13800000001"));
    EXPECT_TRUE(writer.flush());
    EXPECT_EQ(count_output_rows(ledger), 1);
    EXPECT_FALSE(fs::exists(fs::path(ledger) += ".tmp"));
}

}  // namespace
}  // namespace nivora::data
