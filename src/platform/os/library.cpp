#include "platform/os/library.h"

#ifdef _WIN32
#include "platform/os/windows_api.h"
#else
#include <dlfcn.h>
#endif

namespace nivora::platform {

namespace fs = std::filesystem;

namespace {

bool file_exists(const fs::path& file)
{
    std::error_code ec;
    return fs::is_regular_file(file, ec);
}

}  // namespace

#ifdef _WIN32

namespace {

std::string system_message(DWORD code) { return "Windows error " + std::to_string(code); }

}  // namespace

SharedLibrary::SharedLibrary(const fs::path& file) : handle_(nullptr)
{
    if (!file_exists(file)) {
        throw LibraryError(LibraryFailure::missing, "no such file");
    }
    // With a full path and this flag, the DLL's own dependencies are searched
    // in its folder first, then in the usual places.
    HMODULE module = LoadLibraryExW(file.wstring().c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (module == nullptr) {
        const DWORD code = GetLastError();
        const LibraryFailure failure = code == ERROR_MOD_NOT_FOUND    ? LibraryFailure::dependency_missing
                                       : code == ERROR_PROC_NOT_FOUND ? LibraryFailure::dependency_outdated
                                                                      : LibraryFailure::unusable;
        throw LibraryError(failure, system_message(code));
    }
    handle_ = module;
}

void* SharedLibrary::symbol(const char* name) const
{
    FARPROC address = GetProcAddress(static_cast<HMODULE>(handle_), name);
    if (address == nullptr) {
        throw LibraryError(LibraryFailure::no_symbol, std::string("no function ") + name);
    }
    return reinterpret_cast<void*>(address);
}

bool library_available(std::string_view name)
{
    const std::wstring wide(name.begin(), name.end());
    HMODULE module = LoadLibraryW(wide.c_str());
    if (module == nullptr) {
        return false;
    }
    FreeLibrary(module);
    return true;
}

#else

namespace {

std::string last_error()
{
    const char* text = dlerror();
    return text != nullptr ? text : "unknown error";
}

}  // namespace

SharedLibrary::SharedLibrary(const fs::path& file) : handle_(nullptr)
{
    if (!file_exists(file)) {
        throw LibraryError(LibraryFailure::missing, "no such file");
    }
    // A path with a slash is opened as it is, never searched for.
    handle_ = dlopen(fs::absolute(file).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) {
        // dlopen does not say which kind of failure; a missing dependency
        // names a shared object it "cannot open".
        const std::string detail = last_error();
        const bool dependency = detail.find("cannot open shared object file") != std::string::npos;
        throw LibraryError(dependency ? LibraryFailure::dependency_missing : LibraryFailure::unusable, detail);
    }
}

void* SharedLibrary::symbol(const char* name) const
{
    dlerror();
    void* address = dlsym(handle_, name);
    if (address == nullptr) {
        throw LibraryError(LibraryFailure::no_symbol, std::string("no function ") + name + ": " + last_error());
    }
    return address;
}

bool library_available(std::string_view name)
{
    void* handle = dlopen(std::string(name).c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (handle == nullptr) {
        return false;
    }
    dlclose(handle);
    return true;
}

#endif

}  // namespace nivora::platform
