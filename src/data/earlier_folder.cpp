#include "data/earlier_folder.h"

#include "data/excel_io.h"
#include "data/ledger.h"
#include "utils/atomic_file.h"
#include "utils/json_util.h"
#include "utils/paths.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace nivora::data {

namespace {

// The record of the offer, in the program folder: where its data came from,
// or that the user said no.
constexpr const char* TAKE_OVER_RECORD = "takeover.json";

int ledger_rows(const fs::path& root)
{
    const fs::path ledger = root / "data" / utils::to_path(OUTPUT_NAME);
    std::error_code ec;
    if (!fs::is_regular_file(ledger, ec)) {
        return 0;
    }
    try {
        return count_output_rows(ledger);
    } catch (const std::exception&) {
        return 0;  // a damaged or foreign file is nothing to take over
    }
}

void write_record(const fs::path& root, const nlohmann::json& record)
{
    utils::atomic_write(root / TAKE_OVER_RECORD, record.dump(2));
}

}  // namespace

bool is_new_program_folder(const fs::path& root)
{
    std::error_code ec;
    return !fs::exists(root / TAKE_OVER_RECORD, ec) && !fs::exists(root / "data" / "checkpoint.json", ec) &&
           ledger_rows(root) == 0;
}

std::vector<EarlierFolder> find_earlier_folders(const fs::path& root, const std::vector<fs::path>& also)
{
    std::vector<fs::path> candidates = also;
    std::error_code ec;
    for (fs::directory_iterator it(root.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_directory(ec)) {
            candidates.push_back(it->path());
        }
    }
    std::vector<EarlierFolder> found;
    for (const fs::path& candidate : candidates) {
        if (fs::equivalent(candidate, root, ec) || !fs::is_regular_file(candidate / "config.json", ec)) {
            continue;
        }
        const int rows = ledger_rows(candidate);
        if (rows > 0) {
            found.push_back({candidate, rows});
        }
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const EarlierFolder& a, const EarlierFolder& b) { return a.ledger_rows > b.ledger_rows; });
    return found;
}

void take_over_folder(const fs::path& from, const fs::path& to)
{
    const fs::path staged = to / "data.takeover";
    fs::remove_all(staged);
    try {
        fs::copy(from / "data", staged, fs::copy_options::recursive);
        fs::copy_file(from / "config.json", staged / "config.json", fs::copy_options::overwrite_existing);
    } catch (...) {
        std::error_code ignored;
        fs::remove_all(staged, ignored);
        throw;
    }
    // What the new folder's first start made (empty tables, default settings)
    // is set aside, not deleted: an input table filled meanwhile stays.
    fs::path aside = to / utils::to_path("data-接管前");
    for (int n = 2; fs::exists(aside); ++n) {
        aside = to / utils::to_path("data-接管前-" + std::to_string(n));
    }
    std::error_code ec;
    if (fs::exists(to / "data", ec)) {
        fs::rename(to / "data", aside);
        if (fs::exists(to / "config.json", ec)) {
            fs::rename(to / "config.json", aside / "config.json");
        }
    }
    fs::rename(staged / "config.json", to / "config.json");
    fs::rename(staged, to / "data");
    write_record(to, {{"from", utils::path_text(from)}});
}

void decline_take_over(const fs::path& root) { write_record(root, {{"declined", true}}); }

}  // namespace nivora::data
