#pragma once

#include "data/xlsx/workbook.h"

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

// Where every rewrite of a table goes. The batch, the import and the dialogs
// take a saver so that tests can make a save fail the way a table held open
// in Excel does, without a switch in the product.
namespace nivora::data {

namespace fs = std::filesystem;

// Why a table could not be saved; each asks the user for something else.
enum class SaveCause {
    HELD_OPEN,      // Excel or WPS holds the table open
    NO_PERMISSION,  // the folder or the file is read-only
    DISK_FULL,      // no space left on the disk
};

// A table could not be saved. A file-system error, so handlers of those take
// it too; what() is the user's message, with the advice for its cause.
class SaveFailed : public fs::filesystem_error {
public:
    SaveFailed(std::string message, const fs::path& path, std::error_code ec, SaveCause cause = SaveCause::HELD_OPEN);
    const char* what() const noexcept override { return message_.c_str(); }
    const std::string& message() const { return message_; }
    SaveCause cause() const { return cause_; }

private:
    std::string message_;
    SaveCause cause_;
};

// "保存失败：<path>（请先关闭这个 Excel）", or the advice for another cause.
// A table held open by programs that Windows names, none of them a
// spreadsheet, names them instead of blaming Excel.
std::string save_failed_message(const fs::path& path, SaveCause cause = SaveCause::HELD_OPEN,
                                const std::vector<std::string>& holders = {});

// The cause of a failed save of `path` that ended with `ec`: the error code
// first, then whether the folder takes a new file and the file is writable.
SaveCause save_failure_cause(const fs::path& path, std::error_code ec);

namespace detail {
// The decision of save_failure_cause once the folder and file are examined.
SaveCause classify_save_failure(std::error_code ec, bool folder_writable, bool file_read_only);
}  // namespace detail

class TableSaver {
public:
    virtual ~TableSaver() = default;
    // Replaces the file at path (creating its folder) with the workbook.
    // Raises SaveFailed and leaves the file as it was when it cannot.
    virtual void save(xlsx::Workbook& book, const fs::path& path) = 0;
};

// The real saver: <name>.tmp beside the target, then one rename.
class AtomicSaver final : public TableSaver {
public:
    void save(xlsx::Workbook& book, const fs::path& path) override;
};

// The process's atomic saver. It holds no state, so sharing it is safe.
TableSaver& atomic_saver();

}  // namespace nivora::data
