#pragma once

#include "core/events.h"

#include <filesystem>
#include <optional>

namespace nivora::core {

// What the batch's rows came to: the output ledger's rows after its first
// `start_row` rows, by outcome. None when the ledger cannot be read.
std::optional<RoundSummary> summarise_batch(const std::filesystem::path& output, long long start_row);

}  // namespace nivora::core
