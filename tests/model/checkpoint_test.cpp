#include "model/checkpoint.h"

#include "utils/atomic_file.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace nivora::model {
namespace {

namespace fs = std::filesystem;
using test::read_text;
using test::TempDir;
using test::write_text;

TEST(Checkpoint, NewBatchIsRunningAndStampedWithTheClock)
{
    utils::FakeClock clock(utils::from_local(2025, 3, 14, 14, 25, 30));
    const Checkpoint c = new_batch(12, clock);
    EXPECT_EQ(c.batch_id, "20250314-142530");
    EXPECT_EQ(c.started_at, "2025-03-14 14:25:30");
    EXPECT_EQ(c.saved_at, c.started_at);
    EXPECT_EQ(c.current_index, 1);
    EXPECT_EQ(c.total, 12);
    EXPECT_EQ(c.status, BatchStatus::RUNNING);
    EXPECT_EQ(c.output_start_row, 0);
    EXPECT_FALSE(c.finished());
}

TEST(Checkpoint, DoneCountStaysWithinTheTable)
{
    Checkpoint c;
    c.total = 4;
    for (auto [index, done] : {std::pair{5LL, 4LL}, {1LL, 0LL}, {0LL, 0LL}, {-3LL, 0LL}, {3LL, 2LL}, {99LL, 4LL}}) {
        c.current_index = index;
        EXPECT_EQ(c.done_count(), done) << index;
    }
}

TEST(Checkpoint, SavesTheExactFileFormAndLoadsItBack)
{
    TempDir dir;
    const auto path = dir / "data" / "checkpoint.json";
    utils::FakeClock clock(utils::from_local(2025, 3, 14, 14, 25, 30));
    Checkpoint c = new_batch(3, clock);
    c.output_start_row = 17;
    c.status = BatchStatus::PAUSED;
    c.paused_reason = "已暂停";
    clock.advance(std::chrono::seconds(5));
    save(c, path, clock);

    EXPECT_EQ(read_text(path), "{\n"
                               "  \"batch_id\": \"20250314-142530\",\n"
                               "  \"current_index\": 1,\n"
                               "  \"total\": 3,\n"
                               "  \"status\": \"paused\",\n"
                               "  \"paused_reason\": \"已暂停\",\n"
                               "  \"saved_at\": \"2025-03-14 14:25:35\",\n"
                               "  \"started_at\": \"2025-03-14 14:25:30\",\n"
                               "  \"output_start_row\": 17\n"
                               "}");
    EXPECT_FALSE(fs::exists(utils::tmp_path_for(path)));

    const auto loaded = load(path);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(detail::to_file_text(*loaded), detail::to_file_text(c));
}

TEST(Checkpoint, SavingTwiceInOneSecondKeepsTheStampAndTheBatch)
{
    TempDir dir;
    utils::FakeClock clock(utils::from_local(2025, 3, 14, 9));
    Checkpoint c = new_batch(3, clock);
    save(c, dir / "c.json", clock);
    const std::string first = read_text(dir / "c.json");
    save(c, dir / "c.json", clock);
    EXPECT_EQ(read_text(dir / "c.json"), first);
    EXPECT_EQ(c.batch_id, "20250314-090000");
}

TEST(Checkpoint, LoadsDamagedFilesAsNothing)
{
    TempDir dir;
    const auto path = dir / "checkpoint.json";
    EXPECT_FALSE(load(path)) << "missing";
    for (const char* text : {"[1, 2]", "{\"batch_id\": \"2025", "", "\"text\"", "{\"total\": \"many\"}",
                             "{\"current_index\": [3]}", "{\"batch_id\": \"\xff\"}"}) {
        write_text(path, text);
        EXPECT_FALSE(load(path)) << text;
    }
}

TEST(Checkpoint, LoadFillsDefaultsFieldByField)
{
    TempDir dir;
    const auto path = dir / "checkpoint.json";
    write_text(path, "\xEF\xBB\xBF{\"current_index\": 0, \"total\": null, \"extra\": 1, \"batch_id\": null}");
    const auto c = load(path);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->current_index, 1);
    EXPECT_EQ(c->total, 0);
    EXPECT_EQ(c->batch_id, "");
    // No status means a batch that never ran: not finished, so it resumes.
    EXPECT_EQ(c->status, BatchStatus::IDLE);
    EXPECT_FALSE(c->finished());
}

TEST(Checkpoint, ClearRemovesTheFileAndItsTemporaryAndToleratesAbsence)
{
    TempDir dir;
    const auto path = dir / "checkpoint.json";
    write_text(path, "{}");
    write_text(utils::tmp_path_for(path), "{");
    detail::clear(path);
    EXPECT_FALSE(fs::exists(path));
    EXPECT_FALSE(fs::exists(utils::tmp_path_for(path)));
    EXPECT_FALSE(load(path));
    EXPECT_NO_THROW(detail::clear(path));
}

}  // namespace
}  // namespace nivora::model
