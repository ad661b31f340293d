#include "core/unfinished_batch.h"

#include "data/ledger.h"
#include "engine_fixture.h"

namespace nivora::core::test {
namespace {

std::string phone_of(int i) { return "138000001" + std::string(i < 10 ? "0" : "") + std::to_string(i); }

class UnfinishedBatchTest : public EngineTest {
protected:
    // An input table of `n` contacts, numbered from 1.
    void write_rows(int n)
    {
        std::vector<data::InputRecord> rows;
        for (int i = 1; i <= n; ++i) {
            rows.push_back({.name = "客户" + std::to_string(i), .phone = phone_of(i)});
        }
        write_input(rows);
    }
    // The output ledger holds an outcome for each of these rows.
    void record(std::initializer_list<int> rows)
    {
        data::OutputWriter out(output());
        for (const int i : rows) {
            Row row;
            row.index = i;
            row.name = "客户" + std::to_string(i);
            row.phone = phone_of(i);
            row.set_state(Status::FAIL_NOTFOUND, "无法找到该用户");
            out.add(row);
        }
    }
    void checkpoint_at(long long index, BatchStatus status = BatchStatus::PAUSED)
    {
        Checkpoint c = new_batch(33, clock);
        c.current_index = index;
        c.status = status;
        save(c, data() / "checkpoint.json", clock);
    }
    std::optional<UnfinishedBatch> found() const
    {
        return find_unfinished_batch(data() / "checkpoint.json", input(), output());
    }
};

TEST_F(UnfinishedBatchTest, WhereTheNextStartTakesTheBatchUp)
{
    const struct {
        const char* what;
        int rows;
        std::optional<long long> index;  // none: no checkpoint
        BatchStatus status;
        std::initializer_list<int> recorded;
        std::optional<std::pair<long long, long long>> says;
    } cases[] = {
        {"no checkpoint: a new batch", 5, std::nullopt, BatchStatus::PAUSED, {}, std::nullopt},
        {"a finished batch: a new one", 5, 3, BatchStatus::FINISHED, {1, 2}, std::nullopt},
        {"an empty input table: a new one", 0, 3, BatchStatus::PAUSED, {1, 2}, std::nullopt},
        {"stopped at row 3", 5, 3, BatchStatus::PAUSED, {1, 2}, std::make_pair(3LL, 5LL)},
        {"a crash leaves status running", 5, 3, BatchStatus::RUNNING, {1, 2}, std::make_pair(3LL, 5LL)},
        {"rows added since: counted", 8, 3, BatchStatus::PAUSED, {1, 2}, std::make_pair(3LL, 8LL)},
        {"a table shortened below the index: only the end is left",
         2,
         5,
         BatchStatus::PAUSED,
         {1, 2},
         std::make_pair(3LL, 2LL)},
        {"a table edited before the index: back to its first row without a record",
         5,
         4,
         BatchStatus::PAUSED,
         {1, 3},
         std::make_pair(2LL, 5LL)},
    };
    for (const auto& c : cases) {
        fs::remove_all(data());
        fs::create_directories(data());
        write_rows(c.rows);
        record(c.recorded);
        if (c.index) {
            checkpoint_at(*c.index, c.status);
        }
        const auto batch = found();
        ASSERT_EQ(batch.has_value(), c.says.has_value()) << c.what;
        if (batch) {
            EXPECT_EQ(batch->next_row, c.says->first) << c.what;
            EXPECT_EQ(batch->total, c.says->second) << c.what;
        }
    }
}

// What is said before Start is what the batch does.
TEST_F(UnfinishedBatchTest, TheResumedBatchStartsWhereItWasSaid)
{
    for (const bool edited : {false, true}) {
        fs::remove_all(data());
        fs::create_directories(data());
        wechat.searched.clear();
        write_rows(5);
        if (edited) {
            record({1, 3});
        } else {
            record({1, 2, 3});
        }
        checkpoint_at(4);
        const auto batch = found();
        ASSERT_TRUE(batch.has_value());
        run(*make());
        ASSERT_FALSE(wechat.searched.empty());
        EXPECT_EQ(wechat.searched.front(), phone_of(static_cast<int>(batch->next_row))) << "edited " << edited;
    }
}

}  // namespace
}  // namespace nivora::core::test
