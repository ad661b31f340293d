#include "data/table_saver.h"

#include "platform/os/files.h"
#include "utils/atomic_file.h"
#include "utils/paths.h"
#include "utils/text.h"

#include <algorithm>
#include <fstream>
#include <utility>

namespace nivora::data {

SaveFailed::SaveFailed(std::string message, const fs::path& path, std::error_code ec, SaveCause cause)
    : fs::filesystem_error(message, path, ec), message_(std::move(message)), cause_(cause)
{
}

namespace {

bool is_spreadsheet_program(const std::string& name)
{
    const std::string lower = utils::ascii_lower(name);
    return lower.find("excel") != std::string::npos || lower.find("wps") != std::string::npos;
}

std::string held_open_advice(const std::vector<std::string>& holders)
{
    if (holders.empty() || std::any_of(holders.begin(), holders.end(), is_spreadsheet_program)) {
        return "（请先关闭这个 Excel）";
    }
    return "（" + utils::join(holders, "、") + " 正在使用这个文件，请等它用完或先关闭它）";
}

}  // namespace

std::string save_failed_message(const fs::path& path, SaveCause cause, const std::vector<std::string>& holders)
{
    std::string advice;
    switch (cause) {
    case SaveCause::HELD_OPEN: advice = held_open_advice(holders); break;
    case SaveCause::NO_PERMISSION:
        advice = "（没有写入权限：文件或所在文件夹是只读的，请取消只读，或把程序放到可以写入的文件夹）";
        break;
    case SaveCause::DISK_FULL: advice = "（磁盘空间不足：请先清理磁盘，腾出空间）"; break;
    }
    return "保存失败：" + utils::path_text(path) + advice;
}

namespace detail {

SaveCause classify_save_failure(std::error_code ec, bool folder_writable, bool file_read_only)
{
    if (ec == std::errc::no_space_on_device || ec == std::errc::file_too_large) {
        return SaveCause::DISK_FULL;
    }
    // A table held open refuses the replace with the same "access denied"
    // that a read-only file or folder gives; only the folder and the file
    // themselves tell the two apart.
    if (!folder_writable || file_read_only) {
        return SaveCause::NO_PERMISSION;
    }
    return SaveCause::HELD_OPEN;
}

}  // namespace detail

namespace {

// Whether a new file can be made in the folder: the temporary file's own
// name is tried, which the failed save has just removed again.
bool folder_takes_files(const fs::path& target)
{
    const fs::path probe = utils::tmp_path_for(target);
    std::error_code ec;
    if (fs::exists(probe, ec)) {
        return true;
    }
    bool ok = false;
    {
        std::ofstream out(probe, std::ios::binary);
        ok = static_cast<bool>(out);
    }
    fs::remove(probe, ec);
    return ok;
}

bool read_only_file(const fs::path& target)
{
    std::error_code ec;
    const fs::file_status st = fs::status(target, ec);
    return !ec && fs::exists(st) && (st.permissions() & fs::perms::owner_write) == fs::perms::none;
}

}  // namespace

SaveCause save_failure_cause(const fs::path& path, std::error_code ec)
{
    if (ec == std::errc::no_space_on_device || ec == std::errc::file_too_large) {
        return SaveCause::DISK_FULL;
    }
    return detail::classify_save_failure(ec, folder_takes_files(path), read_only_file(path));
}

void AtomicSaver::save(xlsx::Workbook& book, const fs::path& path)
{
    try {
        if (path.has_parent_path()) {
            fs::create_directories(path.parent_path());
        }
        utils::atomic_write_with(path, [&](const fs::path& tmp) { book.save(tmp); });
    } catch (const SaveFailed&) {
        throw;
    } catch (const fs::filesystem_error& e) {
        const SaveCause cause = save_failure_cause(path, e.code());
        const std::vector<std::string> holders =
            cause == SaveCause::HELD_OPEN ? platform::programs_holding(path) : std::vector<std::string>{};
        throw SaveFailed(save_failed_message(path, cause, holders), path, e.code(), cause);
    }
}

TableSaver& atomic_saver()
{
    static AtomicSaver saver;
    return saver;
}

}  // namespace nivora::data
