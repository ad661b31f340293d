#include "core/unfinished_batch.h"

#include "data/excel_io.h"
#include "data/ledger.h"
#include "data/ledger_snapshot.h"

#include <algorithm>

namespace nivora::core {

long long first_row_to_resume(long long current_index, const std::vector<Row>& rows, const std::set<RowKey>& recorded)
{
    const long long last = std::min<long long>(current_index, static_cast<long long>(rows.size()) + 1);
    for (long long i = 1; i < last; ++i) {
        if (!recorded.contains(rows[static_cast<std::size_t>(i - 1)].key())) {
            return i;
        }
    }
    return current_index;
}

std::optional<UnfinishedBatch> find_unfinished_batch(const std::filesystem::path& checkpoint_file,
                                                     const std::filesystem::path& input_table,
                                                     const std::filesystem::path& output_ledger)
{
    const std::optional<Checkpoint> loaded = load(checkpoint_file);
    if (!loaded || loaded->finished()) {
        return std::nullopt;
    }
    std::vector<Row> rows;
    try {
        rows = data::read_input_rows(input_table);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (rows.empty()) {
        return std::nullopt;
    }
    const auto total = static_cast<long long>(rows.size());
    long long next = std::clamp<long long>(loaded->current_index, 1, total + 1);
    // Without a readable ledger the batch does not move back either.
    try {
        const data::LedgerSnapshot ledger(data::read_output_rows(output_ledger));
        next = first_row_to_resume(next, rows, ledger.recorded_keys(loaded->output_start_row));
    } catch (const std::exception&) {
    }
    return UnfinishedBatch{next, total};
}

}  // namespace nivora::core
