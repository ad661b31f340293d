#include "engine_fixture.h"

namespace nivora::core::test {
namespace {

// A new ordinary batch starts the not-added ledger empty; the user is told,
// and told where the earlier round's rows still are.
TEST_F(EngineTest, EmptyingTheNotAddedLedgerIsToldWithWhereTheEarlierRowsAre)
{
    const std::string told = "新的一轮开始：未成功添加.xlsx 已清空，上一轮没加上的 2 条仍可在 输出结果.xlsx 里查到";
    const struct {
        const char* what;
        int earlier_rows;
        bool resume;
        bool retry;
        bool says_so;
    } cases[] = {
        {"a new batch over earlier rows", 2, false, false, true},
        {"a new batch over an empty ledger", 0, false, false, false},
        {"a resumed batch keeps the rows", 2, true, false, false},
        {"a retry batch keeps the rows", 2, false, true, false},
    };
    // Sent in the first case, a repeat after it: no case adds a not-added row.
    wechat.directory = {{"13800000001", "found"}};
    for (const auto& c : cases) {
        log_lines.clear();
        fs::remove(data() / "checkpoint.json");
        std::vector<data::FailedRow> earlier(static_cast<std::size_t>(c.earlier_rows));
        for (int i = 0; i < c.earlier_rows; ++i) {
            earlier[static_cast<std::size_t>(i)] = {"", "旧" + std::to_string(i), "1390000000" + std::to_string(i), "",
                                                    "【未成功】无法找到该用户"};
        }
        data::write_failed_rows(failed(), earlier);
        write_input({{.name = "张三", .phone = "13800000001"}});
        if (c.resume) {
            Checkpoint cp = new_batch(1, clock);
            save(cp, data() / "checkpoint.json", clock);
        }
        const auto events = run(*make(c.retry));
        bool shown = false;
        for (const auto& e : events) {
            const auto* st = std::get_if<StatusUpdate>(&e);
            shown = shown || (st != nullptr && st->action == ActionLine{told});
        }
        EXPECT_EQ(logged(told), c.says_so) << c.what;
        EXPECT_EQ(shown, c.says_so) << c.what;
        EXPECT_EQ(data::read_failed_rows(failed()).size(), c.says_so || c.earlier_rows == 0 ? 0u : 2u) << c.what;
    }
}

}  // namespace
}  // namespace nivora::core::test
