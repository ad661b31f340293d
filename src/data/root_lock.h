#pragma once

#include "platform/os/folder_lock.h"

#include <optional>
#include <string>

// One Nivora per root folder: two engines on one folder could apply to one
// number twice. The window, the command-line batch and the demo hold the
// root folder's lock for the process's life.
namespace nivora::data {

// The lock on the program's root folder, or nothing with `holder` filled in.
std::optional<platform::FolderLock> lock_root_folder(platform::LockHolder& holder);

// Says which process holds the folder, for the console and for a box.
std::string folder_busy_text(const platform::LockHolder& holder);

}  // namespace nivora::data
