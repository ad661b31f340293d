#pragma once

#include "core/model_names.h"

#include <filesystem>
#include <optional>
#include <set>
#include <vector>

// Where a batch left unfinished stands, counted as the next Start will take
// it up, so that what the window says before Start is what the batch does.
namespace nivora::core {

struct UnfinishedBatch {
    // The 1-based input row the resumed batch starts at; total + 1 when every
    // input row has its outcome and only the batch's end is left.
    long long next_row = 1;
    // The input table's rows now: a resumed batch counts the table as it is.
    long long total = 0;
};

// The row a resumed batch starts at: the checkpoint's index, moved back to the
// first earlier row this batch has no record of (the input table may have been
// edited since the index moved past it).
long long first_row_to_resume(long long current_index, const std::vector<Row>& rows, const std::set<RowKey>& recorded);

// None when the next Start begins a new batch: no checkpoint, a finished one,
// or an input table without rows; also when the input table cannot be read.
std::optional<UnfinishedBatch> find_unfinished_batch(const std::filesystem::path& checkpoint_file,
                                                     const std::filesystem::path& input_table,
                                                     const std::filesystem::path& output_ledger);

}  // namespace nivora::core
