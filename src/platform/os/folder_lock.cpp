#include "platform/os/folder_lock.h"

#include "platform/os/process.h"

#ifdef _WIN32
#include "platform/os/windows_api.h"
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

#include <charconv>
#include <sstream>
#include <stdexcept>
#include <utility>

namespace nivora::platform {

namespace fs = std::filesystem;

std::string holder_text(const LockHolder& h)
{
    std::string text = "pid=" + std::to_string(h.pid) + "\nprogram=" + h.program + "\n";
    if (h.window) {
        text += "window=" + std::to_string(*h.window) + "\n";
    }
    return text;
}

namespace {

template <typename T> std::optional<T> number(std::string_view text)
{
    T value{};
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

LockHolder parse_holder(const std::string& text)
{
    LockHolder h;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        const auto eq = line.find('=');
        if (eq == std::string::npos) {
            continue;
        }
        const std::string key = line.substr(0, eq);
        const std::string value = line.substr(eq + 1);
        if (key == "pid") {
            h.pid = number<std::uint32_t>(value).value_or(0);
        } else if (key == "program") {
            h.program = value;
        } else if (key == "window") {
            h.window = number<std::uint64_t>(value);
        }
    }
    return h;
}

namespace {

LockHolder this_process()
{
    LockHolder self;
    self.pid = current_process_id();
    try {
        self.program = executable_path().filename().string();
    } catch (const std::exception&) {
        self.program.clear();
    }
    return self;
}

}  // namespace

#ifdef _WIN32

namespace {

HANDLE as_handle(std::intptr_t h) { return reinterpret_cast<HANDLE>(h); }

// The lock covers one byte far past the file's text, so that the text stays
// readable to the second process while the lock is held.
OVERLAPPED lock_range()
{
    OVERLAPPED at{};
    at.Offset = 0;
    at.OffsetHigh = 1;
    return at;
}

std::string read_all(HANDLE file)
{
    std::string text;
    SetFilePointer(file, 0, nullptr, FILE_BEGIN);
    char buffer[512];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0 && text.size() < 4096) {
        text.append(buffer, got);
    }
    return text;
}

}  // namespace

std::uint32_t current_process_id() { return GetCurrentProcessId(); }

std::optional<FolderLock> FolderLock::acquire(const fs::path& folder, LockHolder& holder)
{
    fs::create_directories(folder);
    const fs::path file = folder / FILE_NAME;
    HANDLE h = CreateFileW(file.wstring().c_str(), GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        throw std::runtime_error("lock file cannot be opened, error " + std::to_string(GetLastError()));
    }
    OVERLAPPED at = lock_range();
    if (!LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
        const DWORD error = GetLastError();
        holder = parse_holder(read_all(h));
        CloseHandle(h);
        if (error != ERROR_LOCK_VIOLATION && error != ERROR_IO_PENDING) {
            throw std::runtime_error("lock file cannot be locked, error " + std::to_string(error));
        }
        return std::nullopt;
    }
    FolderLock lock(reinterpret_cast<std::intptr_t>(h), file, this_process());
    lock.write_holder();
    return lock;
}

void FolderLock::write_holder()
{
    const std::string text = holder_text(self_);
    HANDLE h = as_handle(handle_);
    SetFilePointer(h, 0, nullptr, FILE_BEGIN);
    DWORD written = 0;
    WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    SetEndOfFile(h);
    FlushFileBuffers(h);
}

void FolderLock::release()
{
    if (handle_ != -1) {
        OVERLAPPED at = lock_range();
        UnlockFileEx(as_handle(handle_), 0, 1, 0, &at);
        CloseHandle(as_handle(handle_));
        handle_ = -1;
    }
}

#else

std::uint32_t current_process_id() { return static_cast<std::uint32_t>(getpid()); }

namespace {

std::string read_all(int fd)
{
    std::string text;
    char buffer[512];
    off_t at = 0;
    for (;;) {
        const ssize_t got = pread(fd, buffer, sizeof buffer, at);
        if (got <= 0 || text.size() >= 4096) {
            return text;
        }
        text.append(buffer, static_cast<std::size_t>(got));
        at += got;
    }
}

}  // namespace

std::optional<FolderLock> FolderLock::acquire(const fs::path& folder, LockHolder& holder)
{
    fs::create_directories(folder);
    const fs::path file = folder / FILE_NAME;
    // Not inherited: a child process must not keep the folder locked.
    const int fd = open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        throw std::runtime_error("lock file cannot be opened, errno " + std::to_string(errno));
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        holder = parse_holder(read_all(fd));
        close(fd);
        if (error != EWOULDBLOCK) {
            throw std::runtime_error("lock file cannot be locked, errno " + std::to_string(error));
        }
        return std::nullopt;
    }
    FolderLock lock(fd, file, this_process());
    lock.write_holder();
    return lock;
}

void FolderLock::write_holder()
{
    const std::string text = holder_text(self_);
    const int fd = static_cast<int>(handle_);
    if (ftruncate(fd, 0) == 0 && pwrite(fd, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size())) {
        fsync(fd);
    }
}

void FolderLock::release()
{
    if (handle_ != -1) {
        close(static_cast<int>(handle_));
        handle_ = -1;
    }
}

#endif

FolderLock::FolderLock(std::intptr_t handle, fs::path file, LockHolder self)
    : handle_(handle), file_(std::move(file)), self_(std::move(self))
{
}

FolderLock::FolderLock(FolderLock&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)), file_(std::move(other.file_)), self_(std::move(other.self_))
{
}

FolderLock& FolderLock::operator=(FolderLock&& other) noexcept
{
    if (this != &other) {
        release();
        handle_ = std::exchange(other.handle_, -1);
        file_ = std::move(other.file_);
        self_ = std::move(other.self_);
    }
    return *this;
}

FolderLock::~FolderLock() { release(); }

void FolderLock::set_window(std::uint64_t window)
{
    self_.window = window;
    write_holder();
}

}  // namespace nivora::platform
