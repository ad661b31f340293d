#pragma once

#include <filesystem>
#include <optional>
#include <vector>

// A newer version unpacked into a folder of its own starts with an empty data
// folder, and would apply again to every number the earlier one applied to.
// At its first start it looks for the earlier version's folder beside its own
// and offers to take over its settings, its tables and its "+" position.
namespace nivora::data {

namespace fs = std::filesystem;

struct EarlierFolder {
    fs::path root;
    int ledger_rows = 0;
};

// Whether the program folder `root` is new: no rows in its ledger, no
// checkpoint, and no take-over asked about before.
bool is_new_program_folder(const fs::path& root);

// The folders beside `root` (and `also`) that hold a program folder with
// settings and ledger rows; the one with the most rows first.
std::vector<EarlierFolder> find_earlier_folders(const fs::path& root, const std::vector<fs::path>& also = {});

// Copies `from`'s config.json and data folder into `to` and records where
// they came from. The copy is made beside the data folder first, so a failed
// copy leaves `to` as it was; `to`'s own data folder and settings are moved
// into "data-接管前" beside it, never deleted.
void take_over_folder(const fs::path& from, const fs::path& to);

// Records that the user declined, so that the offer is not made again.
void decline_take_over(const fs::path& root);

}  // namespace nivora::data
