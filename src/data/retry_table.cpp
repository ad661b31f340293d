#include "data/retry_table.h"

#include <string>

namespace nivora::data {

namespace detail {

bool is_retry_row(const FailedRow& row, const std::vector<InputRecord>& records)
{
    const std::string tail = std::string(REASON_SEP) + std::string(REASON_PREFIX);
    for (const auto& r : records) {
        if (r.company != row[0] || r.name != row[1] || r.phone != row[2] || r.other_phones != row[3]) {
            continue;
        }
        if (r.remark.empty() || row[4].starts_with(r.remark + tail)) {
            return true;
        }
    }
    return false;
}

}  // namespace detail

void write_back_for_retry(const std::filesystem::path& input, const std::filesystem::path& failed,
                          const std::vector<InputRecord>& records)
{
    std::vector<FailedRow> kept;
    for (const auto& row : read_failed_rows(failed)) {
        if (!detail::is_retry_row(row, records)) {
            kept.push_back(row);
        }
    }
    write_input_rows(input, records);
    write_failed_rows(failed, kept);
}

}  // namespace nivora::data
