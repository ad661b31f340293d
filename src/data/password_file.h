#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The database password kept where libpq looks for it, never in our settings
// file: an address typed with a password is split into the address without it
// and the lines of libpq's password file.
namespace nivora::data {

// One line of the password file: which connection the password is for.
// "*" matches any value (a user the address leaves to the login name).
struct PasswordEntry {
    std::string host;
    std::string port;
    std::string database;
    std::string user;
    std::string password;

    bool operator==(const PasswordEntry&) const = default;
};

// An address that carried a password: the address without it, and one entry
// per host it names.
struct SplitAddress {
    std::string address;
    std::vector<PasswordEntry> entries;
};

// Nothing when the PostgreSQL URI carries no password (in the user part or as
// a `password` parameter). Values are percent-decoded as libpq decodes them;
// what the URI leaves out takes libpq's defaults (localhost, 5432, the user's
// name for the database).
std::optional<SplitAddress> split_database_password(const std::string& uri);

// The address as the settings file keeps it: without any password.
std::string without_database_password(const std::string& uri);

// "host:port:database:user:password", with ':' and '\' escaped by '\'.
std::string password_file_line(const PasswordEntry& entry);

// The file's text with `entries` in it: a line for the same host, port,
// database and user is replaced, every other line is kept as it was.
std::string password_file_text(std::string_view existing, const std::vector<PasswordEntry>& entries);

// Where libpq reads passwords: PGPASSFILE when set, else
// %APPDATA%\postgresql\pgpass.conf on Windows and ~/.pgpass elsewhere.
// Throws std::runtime_error when no such place is known.
std::filesystem::path password_file_path();

// Writes the entries into the file atomically, creating its folder, readable
// by its owner only (libpq ignores a file others can read). Throws on failure.
void store_passwords(const std::vector<PasswordEntry>& entries, const std::filesystem::path& file);

// Whether the file could be written now, without writing it: the reason when not.
std::optional<std::string> password_file_problem(const std::filesystem::path& file);

// What the user is told when the password could not go into the file (its
// path, when known): the settings keep no password, this session still has it.
std::string password_not_stored_text(const std::string& file);

}  // namespace nivora::data
