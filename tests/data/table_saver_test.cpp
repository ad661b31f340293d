#include "data/table_saver.h"

#include "data/excel_io.h"
#include "utils/atomic_file.h"
#include "utils/paths.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace nivora::data {
namespace {

TEST(TableSaver, TellsTheCausesOfAFailedSaveApart)
{
    const auto denied = std::make_error_code(std::errc::permission_denied);
    const struct {
        const char* what;
        std::error_code ec;
        bool folder_writable;
        bool file_read_only;
        SaveCause want;
    } cases[] = {
        {"replace refused in a writable folder", denied, true, false, SaveCause::HELD_OPEN},
        {"busy file", std::make_error_code(std::errc::device_or_resource_busy), true, false, SaveCause::HELD_OPEN},
        {"read-only folder", denied, false, false, SaveCause::NO_PERMISSION},
        {"read-only file", denied, true, true, SaveCause::NO_PERMISSION},
        {"disk full", std::make_error_code(std::errc::no_space_on_device), true, false, SaveCause::DISK_FULL},
        {"disk full in a read-only folder", std::make_error_code(std::errc::no_space_on_device), false, false,
         SaveCause::DISK_FULL},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(detail::classify_save_failure(c.ec, c.folder_writable, c.file_read_only), c.want) << c.what;
    }
}

TEST(TableSaver, EachCauseGivesItsOwnAdvice)
{
    const fs::path p = "/d/输出结果.xlsx";
    const std::string shown = utils::path_text(p);
    EXPECT_EQ(save_failed_message(p, SaveCause::HELD_OPEN), "保存失败：" + shown + "（请先关闭这个 Excel）");
    EXPECT_EQ(save_failed_message(p, SaveCause::NO_PERMISSION),
              "保存失败：" + shown +
                  "（没有写入权限：文件或所在文件夹是只读的，请取消只读，或把程序放到可以写入的文件夹）");
    EXPECT_EQ(save_failed_message(p, SaveCause::DISK_FULL),
              "保存失败：" + shown + "（磁盘空间不足：请先清理磁盘，腾出空间）");
}

// Excel stays the one blamed unless Windows names other programs only.
TEST(TableSaver, AHeldTableNamesTheProgramsThatHoldIt)
{
    const fs::path p = "/d/输出结果.xlsx";
    const std::string shown = utils::path_text(p);
    const struct {
        std::vector<std::string> holders;
        const char* advice;
    } cases[] = {
        {{}, "（请先关闭这个 Excel）"},
        {{"Microsoft Excel"}, "（请先关闭这个 Excel）"},
        {{"OneDrive", "WPS Office"}, "（请先关闭这个 Excel）"},
        {{"OneDrive"}, "（OneDrive 正在使用这个文件，请等它用完或先关闭它）"},
        {{"Windows Search", "某杀毒软件"}, "（Windows Search、某杀毒软件 正在使用这个文件，请等它用完或先关闭它）"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(save_failed_message(p, SaveCause::HELD_OPEN, c.holders), "保存失败：" + shown + c.advice);
    }
}

TEST(TableSaver, AFullDiskIsReportedAsSuchAndLeavesTheTableWhole)
{
    if (!fs::exists("/dev/full")) {
        GTEST_SKIP() << "needs /dev/full";
    }
    test::TempDir dir;
    const fs::path path = dir.path() / utils::to_path("输出结果.xlsx");
    ensure_result_files(dir.path());
    const auto before = test::read_text(path);
    // The temporary file lands on a device that is always full.
    fs::create_symlink("/dev/full", utils::tmp_path_for(path));
    xlsx::Workbook book = new_table("输出结果", OUTPUT_HEADERS, OUTPUT_WIDTHS);
    try {
        atomic_saver().save(book, path);
        FAIL() << "the save should fail";
    } catch (const SaveFailed& e) {
        EXPECT_EQ(e.cause(), SaveCause::DISK_FULL);
        EXPECT_EQ(std::string(e.what()), save_failed_message(path, SaveCause::DISK_FULL));
    }
    EXPECT_EQ(test::read_text(path), before);
}

}  // namespace
}  // namespace nivora::data
