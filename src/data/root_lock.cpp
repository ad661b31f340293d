#include "data/root_lock.h"

#include "utils/paths.h"

#include <chrono>
#include <thread>

namespace nivora::data {

std::optional<platform::FolderLock> lock_root_folder(platform::LockHolder& holder)
{
    // Windows may release a killed process's lock a moment after it ended:
    // a restart right after a crash waits that moment out.
    constexpr int TRIES = 6;
    for (int i = 1;; ++i) {
        auto lock = platform::FolderLock::acquire(utils::app_dir(), holder);
        if (lock || i == TRIES) {
            return lock;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
}

std::string folder_busy_text(const platform::LockHolder& holder)
{
    std::string who = holder.program.empty() ? std::string("Nivora") : holder.program;
    if (holder.pid != 0) {
        who += "，进程号 " + std::to_string(holder.pid);
    }
    return "这个文件夹已经有一个 Nivora 在用（" + who + "）：" + utils::path_text(utils::app_dir()) +
           "\n同一个文件夹同时只能运行一个 Nivora，否则同一个号码可能被加两次。请等它结束，或在它那里停止后再试。";
}

}  // namespace nivora::data
