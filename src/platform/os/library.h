#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

// Loading a shared library (.so, .dll) at run time by its full path.
namespace nivora::platform {

enum class LibraryFailure {
    missing,              // no file at that path
    dependency_missing,   // the file is there, a library it needs is not
    dependency_outdated,  // a library it needs lacks a function (an older version)
    unusable,             // not a library for this system, or its start-up failed
    no_symbol,            // loaded, but without the asked-for function
};

// what() is the system's own description, for logs; the kind is for deciding.
class LibraryError : public std::runtime_error {
public:
    LibraryError(LibraryFailure failure, const std::string& detail) : std::runtime_error(detail), failure_(failure) {}
    LibraryFailure failure() const { return failure_; }

private:
    LibraryFailure failure_;
};

// A library loaded for the life of the process (never unloaded: libraries
// with thread pools do not survive being unloaded while the process runs).
class SharedLibrary {
public:
    // Loads exactly this file: no search path is consulted for it, so a copy
    // of the same name elsewhere (an older one in a system folder) is never
    // taken. The libraries it needs are looked for first in its own folder.
    explicit SharedLibrary(const std::filesystem::path& file);

    // The address of an exported function; throws LibraryError (no_symbol).
    void* symbol(const char* name) const;

private:
    void* handle_;
};

// Whether the system finds and loads a library by its name alone, in its
// usual search order. Tells which of a library's dependencies is missing.
bool library_available(std::string_view name);

}  // namespace nivora::platform
