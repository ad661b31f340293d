#include "data/table_saver.h"

#include "utils/atomic_file.h"
#include "utils/paths.h"

#include <utility>

namespace nivora::data {

SaveFailed::SaveFailed(std::string message, const fs::path& path, std::error_code ec)
    : fs::filesystem_error(message, path, ec), message_(std::move(message))
{
}

std::string save_failed_message(const fs::path& path)
{
    return "保存失败：" + utils::path_text(path) + "（请先关闭这个 Excel）";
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
        throw SaveFailed(save_failed_message(path), path, e.code());
    }
}

TableSaver& atomic_saver()
{
    static AtomicSaver saver;
    return saver;
}

}  // namespace nivora::data
