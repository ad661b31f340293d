#pragma once

#include "data/xlsx/workbook.h"

#include <filesystem>
#include <string>
#include <system_error>

// Where every rewrite of a table goes. The batch, the import and the dialogs
// take a saver so that tests can make a save fail the way a table held open
// in Excel does, without a switch in the product.
namespace nivora::data {

namespace fs = std::filesystem;

// A table could not be saved, usually because Excel or WPS holds it open.
// A file-system error, so handlers of those take it too; what() is the
// user's message.
class SaveFailed : public fs::filesystem_error {
public:
    SaveFailed(std::string message, const fs::path& path, std::error_code ec);
    const char* what() const noexcept override { return message_.c_str(); }
    const std::string& message() const { return message_; }

private:
    std::string message_;
};

// "保存失败：<path>（请先关闭这个 Excel）"
std::string save_failed_message(const fs::path& path);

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
