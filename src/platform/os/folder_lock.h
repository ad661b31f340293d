#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

// One Nivora per root folder: a lock taken on a file in the folder and held
// for the process's life. The operating system lets go of it when the process
// ends, however it ends, so a killed program never leaves the folder locked.
// The file also says who holds it (process id, program, and the main
// window once there is one), for the second start to name or bring forward.
namespace nivora::platform {

struct LockHolder {
    std::uint32_t pid = 0;
    std::string program;  // the holder's executable file name
    // The holder's main window (a Desktop window id), once it has one.
    std::optional<std::uint64_t> window;
    friend bool operator==(const LockHolder&, const LockHolder&) = default;
};

// The lock file's text, and back; a torn or foreign text reads as a holder
// of pid 0.
std::string holder_text(const LockHolder& h);
LockHolder parse_holder(const std::string& text);

class FolderLock {
public:
    // The file that carries the lock, inside `folder`.
    static constexpr const char* FILE_NAME = "nivora.lock";

    // Takes the lock on `folder` (created when missing) for this process, or
    // returns nothing and leaves `holder` saying who has it.
    static std::optional<FolderLock> acquire(const std::filesystem::path& folder, LockHolder& holder);

    FolderLock(FolderLock&& other) noexcept;
    FolderLock& operator=(FolderLock&& other) noexcept;
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    ~FolderLock();

    // Records this process's main window in the file for a second start.
    void set_window(std::uint64_t window);
    const std::filesystem::path& file() const { return file_; }

private:
    FolderLock(std::intptr_t handle, std::filesystem::path file, LockHolder self);
    void write_holder();
    void release();

    std::intptr_t handle_ = -1;
    std::filesystem::path file_;
    LockHolder self_;
};

// The running process's id.
std::uint32_t current_process_id();

}  // namespace nivora::platform
