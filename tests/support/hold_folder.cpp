// Holds a Nivora root folder's lock until it is killed: the second process
// of the one-Nivora-per-folder tests.
// Usage: hold_folder <folder> <ready marker>
#include "platform/os/folder_lock.h"
#include "platform/os/process.h"
#include "utils/paths.h"

#include <chrono>
#include <fstream>
#include <thread>

int main(int argc, char** argv)
{
    const auto args = nivora::platform::program_arguments(argc, argv);
    if (args.size() != 2) {
        return 2;
    }
    nivora::platform::LockHolder other;
    const auto lock = nivora::platform::FolderLock::acquire(nivora::utils::to_path(args[0]), other);
    if (!lock) {
        return 1;
    }
    std::ofstream(nivora::utils::to_path(args[1])) << nivora::platform::current_process_id();
    for (;;) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
}
