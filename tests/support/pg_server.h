#pragma once

#include "support/temp_dir.h"

#include <filesystem>
#include <string>

// A PostgreSQL server of the test's own, in a temporary folder, listening on
// 127.0.0.1 at a free port: made with initdb, run with pg_ctl, stopped and
// removed with the object, also when the test fails. Under root the server
// runs as the `postgres` system user, since initdb and postgres refuse root.
namespace nivora::test {

class PgServer {
public:
    static constexpr const char* USER = "nivora";
    static constexpr const char* PASSWORD = "s3cret-Pw";

    PgServer();
    ~PgServer();
    PgServer(const PgServer&) = delete;
    PgServer& operator=(const PgServer&) = delete;

    // A URI for a database of this server (made by create_database).
    std::string uri(const std::string& database, const std::string& password = PASSWORD) const;
    // A fresh, empty database; returns its URI.
    std::string create_database(const std::string& name);
    // Runs SQL as the server's owner; true on success.
    bool psql(const std::string& database, const std::string& sql) const;
    void stop();
    // Starts the stopped server again on its port; throws when it cannot.
    void start();
    int port() const { return port_; }

private:
    bool try_start();
    bool run(const std::string& command) const;
    std::string as_owner(const std::string& command) const;

    TempDir dir_;
    std::filesystem::path data_;
    int port_ = 0;
    bool running_ = false;
};

}  // namespace nivora::test
