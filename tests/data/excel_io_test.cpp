#include "data/excel_io.h"

#include "data/config.h"
#include "sim/sim_desktop.h"
#include "utils/atomic_file.h"
#include "utils/paths.h"

#include "support/held_table_saver.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace nivora::data {
namespace {

using test::read_text;
using test::TempDir;
using test::write_text;

// A sheet with the given rows under the input header; cells as given.
void make_table(const fs::path& path, const std::vector<std::vector<xlsx::Cell>>& rows)
{
    xlsx::Workbook book = new_table("输入数据", INPUT_HEADERS, INPUT_WIDTHS);
    for (const auto& row : rows) {
        book.active_sheet().append_row(row);
    }
    book.save(path);
}

TEST(ExcelIo, CellTextRule)
{
    struct Case {
        xlsx::Cell cell;
        std::string want;
    } cases[] = {
        {xlsx::Cell{}, ""},
        {13800000001.0, "13800000001"},
        {std::string("  张三 \u3000"), "张三"},
        {42.0, "42"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cell_text(c.cell), c.want);
    }
}

TEST(ExcelIo, ReadsRowsSkippingBlankAndRemarkOnlyLines)
{
    TempDir dir;
    const auto path = dir / u8"输入数据.xlsx";
    make_table(path, {
                         {std::string("甲公司"), std::string("张三"), 13800000001.0},
                         {},
                         {xlsx::Cell{}, xlsx::Cell{}, xlsx::Cell{}, xlsx::Cell{}, std::string("只有备注")},
                         {std::string(" 乙公司 "), xlsx::Cell{}, std::string("13900000002"), std::string("138"),
                          std::string("老客户")},
                         {xlsx::Cell{}, std::string("王五")},
                     });
    const auto rows = read_input_rows(path);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].index, 1);
    EXPECT_EQ(rows[0].phone, "13800000001");
    EXPECT_EQ(rows[1].index, 2);
    EXPECT_EQ(rows[1].company, "乙公司");
    EXPECT_EQ(rows[1].other_phones, "138");
    EXPECT_EQ(rows[1].remark, "老客户");
    EXPECT_EQ(rows[2].index, 3);
    EXPECT_EQ(rows[2].name, "王五");
    EXPECT_EQ(rows[2].state, model::Status::PENDING);

    EXPECT_TRUE(read_input_rows(dir / "missing.xlsx").empty());
}

TEST(ExcelIo, EnsureCreatesStyledTablesAndNeverOverwrites)
{
    TempDir dir;
    const auto input = ensure_input_file(dir / "data" / u8"输入数据.xlsx");
    const auto temp = ensure_temp_file(dir.path());
    const auto [output, failed] = ensure_result_files(dir.path());
    EXPECT_EQ(temp, dir / u8"临时添加数据.xlsx");
    EXPECT_EQ(output, dir / u8"输出结果.xlsx");
    EXPECT_EQ(failed, dir / u8"未成功添加.xlsx");

    xlsx::Workbook book = xlsx::Workbook::load(output);
    EXPECT_EQ(book.sheet_titles(), std::vector<std::string>{"输出结果"});
    EXPECT_EQ(book.active_sheet().row_values(1, 9).size(), 9u);
    EXPECT_EQ(cell_text(book.active_sheet().cell(1, 9)), "处理时间");
    EXPECT_EQ(book.active_sheet().column_width(7), 30.0);

    // An existing file, even one without a header, is left alone.
    write_text(input, "not a workbook");
    ensure_input_file(input);
    EXPECT_EQ(read_text(input), "not a workbook");
}

TEST(ExcelIo, ClearKeepsTheHeaderAndOtherSheetsAndSavesEvenWhenEmpty)
{
    TempDir dir;
    const auto path = dir / u8"输入数据.xlsx";
    make_table(path, {{std::string("甲"), std::string("张三"), std::string("13800000001")}});
    clear_input_rows(path);
    EXPECT_TRUE(read_input_rows(path).empty());
    EXPECT_EQ(cell_text(xlsx::Workbook::load(path).active_sheet().cell(1, 1)), "公司名称");

    // A header-only table is still saved (its time changes).
    const auto before = fs::last_write_time(path);
    fs::last_write_time(path, before - std::chrono::hours(1));
    clear_input_rows(path);
    EXPECT_GT(fs::last_write_time(path), before - std::chrono::hours(1));

    EXPECT_NO_THROW(clear_input_rows(dir / "missing.xlsx"));
    EXPECT_FALSE(fs::exists(dir / "missing.xlsx"));
}

TEST(ExcelIo, RemoveRowsByKeysDeletesEveryMatchAndSkipsTheSaveWithoutOne)
{
    TempDir dir;
    const auto path = dir / u8"临时添加数据.xlsx";
    make_table(path, {
                         {std::string("甲"), std::string("张三"), std::string("13800000001")},
                         {std::string("乙"), std::string("李四"), 13900000002.0},
                         {std::string("甲"), std::string("张三"), std::string("13800000001"), std::string("x")},
                     });
    const auto before = fs::last_write_time(path);
    fs::last_write_time(path, before - std::chrono::hours(1));
    remove_rows_by_keys(path, {model::RowKey{"丙", "王五", "1"}});
    EXPECT_EQ(fs::last_write_time(path), before - std::chrono::hours(1));

    remove_rows_by_keys(path, {model::RowKey{"甲", "张三", "13800000001"}});
    const auto rows = read_input_rows(path);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].name, "李四");
}

TEST(ExcelIo, ATableWithoutHeaderKeepsItsFirstContact)
{
    TempDir dir;
    const auto path = dir / u8"输入数据.xlsx";
    xlsx::Workbook book = xlsx::Workbook::create("Sheet1");
    book.active_sheet().append_row({std::string("甲"), std::string("张三"), 13800000001.0});
    book.active_sheet().append_row({std::string("乙"), std::string("李四"), std::string("139 0000 0002")});
    book.save(path);

    auto rows = read_input_rows(path);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].name, "张三");
    EXPECT_EQ(rows[0].index, 1);
    EXPECT_EQ(rows[1].index, 2);

    remove_rows_by_keys(path, {model::RowKey{"甲", "张三", "13800000001"}});
    rows = read_input_rows(path);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].name, "李四");

    // Emptied, the table is left with the header it lacked.
    clear_input_rows(path);
    EXPECT_TRUE(read_input_rows(path).empty());
    EXPECT_EQ(cell_text(xlsx::Workbook::load(path).active_sheet().cell(1, 3)), "电话号码");
}

TEST(ExcelIo, WriteInputRowsReplacesTheFileWithOneSheet)
{
    TempDir dir;
    const auto path = dir / u8"输入数据.xlsx";
    write_input_rows(path, {{.company = "甲", .phone = "13800000001"}, {.name = "李四", .remark = "r"}});
    const auto rows = read_input_rows(path);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].company, "甲");
    EXPECT_EQ(rows[1].remark, "r");
    xlsx::Workbook book = xlsx::Workbook::load(path);
    EXPECT_EQ(book.sheet_titles(), std::vector<std::string>{"输入数据"});
}

TEST(ExcelIo, FailedRemark)
{
    model::Row r;
    r.state = model::Status::SKIP_NO_PHONE;
    EXPECT_EQ(failed_remark(r), "【未成功】跳过-电话为空");
    r.remark = "老客户";
    r.fail_reason = "电话号码为空";
    EXPECT_EQ(failed_remark(r), "老客户｜【未成功】电话号码为空");
}

TEST(ExcelIo, FailedRowsRoundTrip)
{
    TempDir dir;
    const auto path = dir / u8"未成功添加.xlsx";
    write_failed_rows(path, {{"甲", "张三", "13800000001", "", "r｜【未成功】失败-搜索不到"}, {"", "", "", "", ""}});
    const auto rows = read_failed_rows(path);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][4], "r｜【未成功】失败-搜索不到");
    EXPECT_TRUE(read_failed_rows(dir / "missing.xlsx").empty());
}

TEST(ExcelIo, ASaveOntoALockedTableRaisesSaveFailedAndKeepsTheOldFile)
{
    TempDir dir;
    const auto path = dir / u8"输入数据.xlsx";
    write_input_rows(path, {{.name = "旧"}});
    const std::string before = read_text(path);
    test::HeldTableSaver saver;
    saver.hold(path);
    try {
        write_input_rows(path, {{.name = "新"}}, saver);
        FAIL() << "no SaveFailed";
    } catch (const fs::filesystem_error& e) {
        // A handler of file-system errors takes it, and it carries the user's message.
        EXPECT_EQ(std::string(e.what()), "保存失败：" + utils::path_text(path) + "（请先关闭这个 Excel）");
        EXPECT_NE(dynamic_cast<const SaveFailed*>(&e), nullptr);
    }
    EXPECT_EQ(read_text(path), before);
    EXPECT_FALSE(fs::exists(utils::tmp_path_for(path)));
}

TEST(ExcelIo, OpenTablesReportsHeldExistingTablesInOrder)
{
    TempDir dir;
    const auto [output, failed] = ensure_result_files(dir.path());
    const auto input = ensure_input_file(dir / u8"输入数据.xlsx");
    utils::FakeClock clock(utils::from_local(2025, 3, 14));
    sim::SimDesktop desktop(clock);
    for (const auto& p : {failed, input, dir / u8"临时添加数据.xlsx"}) {
        desktop.hold_file_open(utils::path_text(p), true);
    }
    const TablePaths tables = {.input = input,
                               .temp = dir / u8"临时添加数据.xlsx",  // missing: never reported
                               .output = output,
                               .failed = failed};
    EXPECT_EQ(tables_open_elsewhere(desktop, tables), (std::vector<std::string>{"输入数据.xlsx", "未成功添加.xlsx"}));
}

TEST(ExcelIo, TablePathsPutTheInputWhereTheSettingsSayAndTheRestInTheDataFolder)
{
    TempDir dir;
    test::ScopedEnv home("NIVORA_HOME", utils::path_text(dir.path()));
    Settings settings;
    const TablePaths tables = table_paths(settings);
    const TablePaths want = {.input = dir / "data" / u8"输入数据.xlsx",
                             .temp = dir / "data" / u8"临时添加数据.xlsx",
                             .output = dir / "data" / u8"输出结果.xlsx",
                             .failed = dir / "data" / u8"未成功添加.xlsx"};
    EXPECT_EQ(tables, want);
    settings.input_file = "";
    EXPECT_EQ(input_table_path(settings), dir / "data" / u8"输入数据.xlsx") << "a blank setting means the default";
    settings.input_file = "名单/客户.xlsx";
    EXPECT_EQ(input_table_path(settings), dir / u8"名单" / u8"客户.xlsx");
    EXPECT_EQ(in_data_folder(HISTORY_DIR), dir / "data" / u8"历史数据");
}

}  // namespace
}  // namespace nivora::data
