#pragma once

#include "data/table_saver.h"
#include "utils/atomic_file.h"

#include <filesystem>
#include <mutex>
#include <set>
#include <system_error>

namespace nivora::test {

// A saver that fails on demand: a table marked held fails every save the way
// one held open by Excel does (the temporary file is written, the replace
// fails, the table stays as it was) until it is released. Other tables are
// saved for real.
class HeldTableSaver final : public data::TableSaver {
public:
    void hold(const std::filesystem::path& path, bool held = true)
    {
        std::lock_guard guard(mutex_);
        if (held) {
            held_.insert(key(path));
        } else {
            held_.erase(key(path));
        }
    }

    void release(const std::filesystem::path& path) { hold(path, false); }

    void save(xlsx::Workbook& book, const std::filesystem::path& path) override
    {
        if (!is_held(path)) {
            data::atomic_saver().save(book, path);
            return;
        }
        try {
            if (path.has_parent_path()) {
                std::filesystem::create_directories(path.parent_path());
            }
            utils::atomic_write_with(path, [&](const std::filesystem::path& tmp) {
                book.save(tmp);
                throw std::filesystem::filesystem_error("target is locked", tmp, path,
                                                        std::make_error_code(std::errc::device_or_resource_busy));
            });
        } catch (const std::filesystem::filesystem_error& e) {
            throw data::SaveFailed(data::save_failed_message(path), path, e.code());
        }
    }

private:
    static std::filesystem::path key(const std::filesystem::path& path)
    {
        return std::filesystem::absolute(path).lexically_normal();
    }

    bool is_held(const std::filesystem::path& path)
    {
        std::lock_guard guard(mutex_);
        return held_.contains(key(path));
    }

    std::mutex mutex_;
    std::set<std::filesystem::path> held_;
};

}  // namespace nivora::test
