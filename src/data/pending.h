#pragma once

#include "data/ledger.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// Output rows of applications that went out while the output ledger could not
// be saved (Excel held it). They are kept in a small file beside the tables
// until the ledger takes them, so that neither a stop nor a crash during the
// wait can forget a send and let the next run apply to the number again.
namespace nivora::data {

inline constexpr const char* PENDING_NAME = "pending_rows.json";

std::vector<OutputRow> load_pending(const std::filesystem::path& path);
// Throws a filesystem_error when the file cannot be written.
void save_pending(const std::filesystem::path& path, const std::vector<OutputRow>& rows);
void clear_pending(const std::filesystem::path& path);

// The application under way: written just before the confirm click and removed
// once its row is in the ledger. Found at the start of a run, it means the
// program died in between, and the request may have gone out.
inline constexpr const char* INFLIGHT_NAME = "inflight.json";

struct InFlight : model::Contact {
    std::string number;  // the number being applied to
    std::string time;
};

std::optional<InFlight> load_inflight(const std::filesystem::path& path);
// Throws a filesystem_error when the file cannot be written.
void save_inflight(const std::filesystem::path& path, const InFlight& record);

}  // namespace nivora::data
