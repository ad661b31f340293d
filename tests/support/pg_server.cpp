#include "support/pg_server.h"

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <thread>
#include <unistd.h>

namespace nivora::test {

namespace fs = std::filesystem;

namespace {

std::string bin(const char* program) { return std::string(NIVORA_PG_BIN) + "/" + program; }

}  // namespace

PgServer::PgServer() : data_(dir_.path() / "pg")
{
    const fs::path pwfile = dir_.path() / "pw";
    write_text(pwfile, PASSWORD);
    if (geteuid() == 0 && !run("chown -R postgres:postgres '" + dir_.path().string() + "'")) {
        throw std::runtime_error("cannot hand the test folder to the postgres user");
    }
    if (!run(as_owner(bin("initdb") + " -D '" + data_.string() + "' -U " + USER + " --pwfile='" + pwfile.string() +
                      "' -A scram-sha-256 -E UTF8 --no-locale >'" + (dir_.path() / "initdb.log").string() +
                      "' 2>&1"))) {
        throw std::runtime_error("initdb failed: " + read_text(dir_.path() / "initdb.log"));
    }
    // A port from a range seeded by the process id, the next one when taken.
    // Below the system's range for outgoing connections (32768 up), so that
    // no client is handed this port while the server is stopped for a while.
    const int base = 20000 + static_cast<int>(getpid() % 12000);
    for (int attempt = 0; attempt < 20 && !running_; ++attempt) {
        port_ = base + attempt * 7;
        running_ = try_start();
    }
    if (!running_) {
        throw std::runtime_error("postgres did not start: " + read_text(dir_.path() / "server.log"));
    }
}

PgServer::~PgServer()
{
    if (running_) {
        run(as_owner(bin("pg_ctl") + " -D '" + data_.string() + "' -m immediate -w stop >/dev/null 2>&1"));
    }
}

std::string PgServer::as_owner(const std::string& command) const
{
    return geteuid() == 0 ? "runuser -u postgres -- sh -c \"" + command + "\"" : command;
}

bool PgServer::run(const std::string& command) const { return std::system(command.c_str()) == 0; }

void PgServer::start()
{
    // The port is this server's: whatever holds it briefly is waited for.
    for (int attempt = 0; attempt < 10 && !running_; ++attempt) {
        if (attempt > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
        running_ = try_start();
    }
    if (!running_) {
        throw std::runtime_error("postgres did not start again: " + read_text(dir_.path() / "server.log"));
    }
}

bool PgServer::try_start()
{
    // Settings in the data folder rather than on the command line: no quoting
    // through runuser and sh.
    const fs::path conf = data_ / "postgresql.auto.conf";
    write_text(conf, "listen_addresses = '127.0.0.1'\nport = " + std::to_string(port_) +
                         "\nunix_socket_directories = '" + dir_.path().string() + "'\nfsync = off\n");
    if (geteuid() == 0) {
        run("chown postgres:postgres '" + conf.string() + "'");
    }
    return run(as_owner(bin("pg_ctl") + " -D '" + data_.string() + "' -l '" + (dir_.path() / "server.log").string() +
                        "' -w -t 30 start >/dev/null 2>&1"));
}

void PgServer::stop()
{
    run(as_owner(bin("pg_ctl") + " -D '" + data_.string() + "' -m fast -w stop >/dev/null 2>&1"));
    running_ = false;
}

std::string PgServer::uri(const std::string& database, const std::string& password) const
{
    return std::string("postgresql://") + USER + ":" + password + "@127.0.0.1:" + std::to_string(port_) + "/" +
           database;
}

bool PgServer::psql(const std::string& database, const std::string& sql) const
{
    const fs::path file = dir_.path() / "statement.sql";
    write_text(file, sql);
    const std::string command = "PGPASSWORD=" + std::string(PASSWORD) + " " + bin("psql") +
                                " -q -X -v ON_ERROR_STOP=1 -h 127.0.0.1 -p " + std::to_string(port_) + " -U " + USER +
                                " -d " + database + " -f '" + file.string() + "' >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

std::string PgServer::create_database(const std::string& name)
{
    if (!psql("postgres", "CREATE DATABASE " + name + ";")) {
        throw std::runtime_error("cannot create database " + name);
    }
    return uri(name);
}

}  // namespace nivora::test
