#pragma once

#include <filesystem>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <vector>

// One PostgreSQL server for the whole test program, started on first use in a
// temporary folder on a free loopback port (initdb, pg_ctl; as the "postgres"
// system user when the tests run as root) and stopped at exit. Null, with the
// reason in SkipReason(), where PostgreSQL is not installed; a server that is
// installed but will not start throws, so that its tests fail instead of
// being skipped.
//
// A watchdog process stops the server and removes the folder when this
// program ends in any way, a crash or a kill included.
class PostgresServer {
public:
    static PostgresServer* Shared();
    static std::string SkipReason();

    // A new, empty database owned by an unprivileged role; its libpq
    // connection string ("postgresql://127.0.0.1:PORT/NAME?user=...") needs
    // no password.
    std::string CreateDatabase();

    // How the server goes away. Clean: a fast shutdown, clients are
    // disconnected and everything is flushed. Crash: it stops at once without
    // writing anything more, as if its machine lost power, and recovers from
    // its log when started again; what was committed must still be there.
    enum class StopMode { Clean, Crash };

    // Takes the server away and brings it back on the same port.
    void Stop(StopMode mode = StopMode::Clean);
    void Start();

    unsigned short Port() const { return port_; }

    ~PostgresServer();
    PostgresServer(const PostgresServer&) = delete;
    PostgresServer& operator=(const PostgresServer&) = delete;

private:
    struct Account {
        bool switchUser = false;
        uid_t uid = 0;
        gid_t gid = 0;
    };
    PostgresServer(std::filesystem::path binaries, Account account);

    void Initialize();
    void HandToServerAccount(const std::filesystem::path& folder) const;
    void StartWatchdog();
    void Configure();
    void StartOnPort();
    // Runs a program of the server's as its account; throws with its output
    // and the server's log when it fails.
    void RunTool(const std::string& tool, const std::vector<std::string>& arguments);
    // Runs an SQL command as the superuser over the folder's socket.
    void Administer(const std::string& sql);
    std::string FailureDetails() const;

    std::filesystem::path binaries_;
    Account account_;
    pid_t owner_ = -1;
    std::filesystem::path folder_;
    std::filesystem::path data_;
    unsigned short port_ = 0;
    pid_t watchdog_ = -1;
    int watchdogPipe_ = -1;
    std::mutex mutex_;
    int databases_ = 0;
};
