#include "data/earlier_folder.h"

#include "data/excel_io.h"
#include "data/ledger.h"
#include "utils/paths.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace nivora::data {
namespace {

using test::read_text;
using test::TempDir;
using test::write_text;

// A program folder with settings and `rows` applied-to rows in its ledger.
void make_program_folder(const fs::path& root, int rows, const std::string& config = "{}")
{
    fs::create_directories(root / "data");
    write_text(root / "config.json", config);
    const fs::path ledger = ensure_result_files(root / "data").first;
    OutputWriter writer(ledger, 1);
    for (int i = 0; i < rows; ++i) {
        model::Row row;
        row.index = i + 1;
        row.company = "甲公司";
        row.name = "张三";
        row.phone = "1380000000" + std::to_string(i);
        row.set_state(model::Status::SUCCESS_SENT);
        writer.append(row);
    }
    ASSERT_TRUE(writer.close());
}

TEST(EarlierFolder, FindsTheEarlierVersionBesideTheNewOneWithTheMostRowsFirst)
{
    TempDir dir;
    const fs::path now = dir / utils::to_path("Nivora-1.3.0");
    make_program_folder(now, 0);
    make_program_folder(dir / utils::to_path("Nivora-1.1.0"), 2);
    make_program_folder(dir / utils::to_path("Nivora-1.2.0 销售部"), 5);
    make_program_folder(dir / "empty", 0);            // nothing to take over
    fs::create_directories(dir / "photos" / "data");  // no settings: not a program folder
    const fs::path installed = dir / "elsewhere" / "Nivora";
    make_program_folder(installed, 1);

    const auto found = find_earlier_folders(now, {installed});
    ASSERT_EQ(found.size(), 3U);
    EXPECT_EQ(found[0].root, dir / utils::to_path("Nivora-1.2.0 销售部"));
    EXPECT_EQ(found[0].ledger_rows, 5);
    EXPECT_EQ(found[1].ledger_rows, 2);
    EXPECT_EQ(found[2].root, installed);
    EXPECT_TRUE(is_new_program_folder(now));
    EXPECT_FALSE(is_new_program_folder(found[0].root));
}

TEST(EarlierFolder, TakingOverCopiesSettingsAndTablesAndKeepsWhatTheNewFolderHad)
{
    TempDir dir;
    const fs::path old_root = dir / "old";
    const fs::path new_root = dir / "new";
    make_program_folder(old_root, 3, R"({"plus_button_rel": [0.1, 0.2]})");
    make_program_folder(new_root, 0, R"({"new": true})");
    write_text(new_root / "data" / "mine.txt", "typed meanwhile");

    take_over_folder(old_root, new_root);

    EXPECT_EQ(read_text(new_root / "config.json"), R"({"plus_button_rel": [0.1, 0.2]})");
    EXPECT_EQ(count_output_rows(new_root / "data" / utils::to_path(OUTPUT_NAME)), 3);
    const fs::path aside = new_root / utils::to_path("data-接管前");
    EXPECT_EQ(read_text(aside / "mine.txt"), "typed meanwhile");
    EXPECT_EQ(read_text(aside / "config.json"), R"({"new": true})");
    EXPECT_FALSE(fs::exists(new_root / "data.takeover"));
    // The earlier folder is left as it was, and the offer is not made again.
    EXPECT_EQ(count_output_rows(old_root / "data" / utils::to_path(OUTPUT_NAME)), 3);
    EXPECT_FALSE(is_new_program_folder(new_root));
}

TEST(EarlierFolder, ADeclinedOfferIsNotMadeAgain)
{
    TempDir dir;
    make_program_folder(dir / "new", 0);
    EXPECT_TRUE(is_new_program_folder(dir / "new"));
    decline_take_over(dir / "new");
    EXPECT_FALSE(is_new_program_folder(dir / "new"));
}

}  // namespace
}  // namespace nivora::data
