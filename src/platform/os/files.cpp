#include "platform/os/files.h"

#ifdef _WIN32
#include "platform/os/windows_api.h"
// restartmanager.h needs the types of windows.h before it.
#include <restartmanager.h>
#else
#include <cerrno>
#include <cstdio>
#endif

namespace nivora::platform {

namespace fs = std::filesystem;

#ifdef _WIN32

namespace {

std::error_code generic_error(DWORD error)
{
    switch (error) {
    case ERROR_ACCESS_DENIED: return std::make_error_code(std::errc::permission_denied);
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE: return std::make_error_code(std::errc::device_or_resource_busy);
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return std::make_error_code(std::errc::no_space_on_device);
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return std::make_error_code(std::errc::no_such_file_or_directory);
    default: return std::make_error_code(std::errc::io_error);
    }
}

}  // namespace

std::error_code replace_file(const fs::path& from, const fs::path& to)
{
    // The new content reaches the disk before its name does.
    HANDLE file = CreateFileW(from.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        FlushFileBuffers(file);
        CloseHandle(file);
    }
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return {};
    }
    return generic_error(GetLastError());
}

bool may_be_brief_hold(std::error_code ec)
{
    return ec == std::errc::permission_denied || ec == std::errc::device_or_resource_busy;
}

std::vector<std::string> programs_holding(const fs::path& path)
{
    std::vector<std::string> names;
    DWORD session = 0;
    WCHAR key[CCH_RM_SESSION_KEY + 1] = {};
    if (RmStartSession(&session, 0, key) != ERROR_SUCCESS) {
        return names;
    }
    const std::wstring file = path.wstring();
    LPCWSTR files[] = {file.c_str()};
    if (RmRegisterResources(session, 1, files, 0, nullptr, 0, nullptr) == ERROR_SUCCESS) {
        RM_PROCESS_INFO infos[8] = {};
        UINT needed = 0;
        UINT count = 8;
        DWORD reasons = 0;
        const DWORD rc = RmGetList(session, &needed, &count, infos, &reasons);
        if (rc == ERROR_SUCCESS || rc == ERROR_MORE_DATA) {
            for (UINT i = 0; i < count && i < 8; ++i) {
                std::string name = narrow(infos[i].strAppName);
                if (!name.empty()) {
                    names.push_back(std::move(name));
                }
            }
        }
    }
    RmEndSession(session);
    return names;
}

#else

std::error_code replace_file(const fs::path& from, const fs::path& to)
{
    if (std::rename(from.c_str(), to.c_str()) == 0) {
        return {};
    }
    const int error = errno;
    switch (error) {
    case EACCES:
    case EPERM:
    case EROFS: return std::make_error_code(std::errc::permission_denied);
    case ENOSPC:
    case EDQUOT: return std::make_error_code(std::errc::no_space_on_device);
    case ENOENT: return std::make_error_code(std::errc::no_such_file_or_directory);
    default: return std::error_code(error, std::generic_category());
    }
}

bool may_be_brief_hold(std::error_code) { return false; }

std::vector<std::string> programs_holding(const fs::path&) { return {}; }

#endif

}  // namespace nivora::platform
