#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

namespace ulklibrary::test {

// A running `ulklibrary serve DB --listen 127.0.0.1:0` child process; its
// port is read from the "listening on" line it prints. Its stderr (the access
// log) goes to errorFile, or nowhere when that is empty. Killed when dropped.
class ServerProcess {
public:
    explicit ServerProcess(const std::filesystem::path& database,
                           const std::filesystem::path& errorFile = {});
    // Serving the library `--store` names: a file, or a PostgreSQL database
    // by its connection string; options are more of serve's own
    // ("--threads", "2").
    struct Store {
        std::string location;
    };
    ServerProcess(const Store& store, const std::filesystem::path& errorFile,
                  const std::vector<std::string>& options = {});
    // Where stderr goes instead: a pipe whose reading end is closed at once,
    // as when the program reading the log has gone.
    struct StderrToClosedPipe {};
    ServerProcess(const std::filesystem::path& database, StderrToClosedPipe);
    // Started with this soft limit on open descriptors, as a shell's usual
    // 1024 would be; the hard limit stays this process's.
    struct DescriptorSoftLimit {
        unsigned long descriptors;
    };
    ServerProcess(const std::filesystem::path& database, DescriptorSoftLimit limit);
    // Started with this limit, soft and hard, on open descriptors, so that it
    // cannot raise it; its stderr goes to errorFile.
    struct DescriptorHardLimit {
        unsigned long descriptors;
    };
    ServerProcess(const std::filesystem::path& database, DescriptorHardLimit limit,
                  const std::filesystem::path& errorFile);
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    unsigned short Port() const { return port_; }

    // Sends the signal, waits, and returns the exit status (or 128 + signal).
    int Signal(int signal);

private:
    // errorFile or, when errorFd >= 0, that descriptor becomes stderr;
    // softLimit, unless 0, is the child's soft limit on open descriptors;
    // hardLimit, unless 0, its soft and hard limit, set by a shell.
    // library is what serve takes first: a file, or "--store" and a location.
    void Spawn(const std::vector<std::string>& library, const std::filesystem::path& errorFile,
               int errorFd, unsigned long softLimit = 0, unsigned long hardLimit = 0,
               const std::vector<std::string>& options = {});

    pid_t pid_ = -1;
    std::FILE* output_ = nullptr;
    unsigned short port_ = 0;
};

} // namespace ulklibrary::test
