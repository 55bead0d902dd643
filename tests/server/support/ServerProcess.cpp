/*
 * Starts the server executable as a child and learns its port through a pipe on its stdout. The
 * constructors differ in what they hand to Spawn, which returns after the server has printed its
 * first line, so a constructed object has a server that is already listening. From then on pid_
 * tells whether there is a child to end: Signal waits for it and resets pid_, and the destructor
 * kills whatever is left.
 */
#include "ServerProcess.h"

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace ulklibrary::test {

ServerProcess::ServerProcess(const std::filesystem::path& database,
                             const std::filesystem::path& errorFile) {
    Spawn({database.string()}, errorFile, -1);
}

ServerProcess::ServerProcess(const Store& store, const std::filesystem::path& errorFile,
                             const std::vector<std::string>& options) {
    Spawn({"--store", store.location}, errorFile, -1, 0, 0, options);
}

ServerProcess::ServerProcess(const std::filesystem::path& database, StderrToClosedPipe) {
    int logEnds[2];
    if (pipe(logEnds) != 0)
        throw std::runtime_error("pipe failed");
    // The reading end goes before the child writes anything: every write to
    // its stderr meets a pipe without a reader.
    close(logEnds[0]);
    try {
        // The writing end must stay open in this process until the child has its duplicate, and is
        // then closed on both the normal and the failing path.
        Spawn({database.string()}, {}, logEnds[1]);
    } catch (...) {
        close(logEnds[1]);
        throw;
    }
    close(logEnds[1]);
}

ServerProcess::ServerProcess(const std::filesystem::path& database, DescriptorSoftLimit limit) {
    Spawn({database.string()}, {}, -1, limit.descriptors);
}

ServerProcess::ServerProcess(const std::filesystem::path& database, DescriptorHardLimit limit,
                             const std::filesystem::path& errorFile) {
    Spawn({database.string()}, errorFile, -1, 0, limit.descriptors);
}

void ServerProcess::Spawn(const std::vector<std::string>& library,
                          const std::filesystem::path& errorFile, int errorFd,
                          unsigned long softLimit, unsigned long hardLimit,
                          const std::vector<std::string>& options) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        throw std::runtime_error("pipe failed");
    const std::string errors = errorFile.empty() ? "/dev/null" : errorFile.string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    if (errorFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, errorFd, STDERR_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const std::string executable = ULKLIBRARY_EXECUTABLE;
    std::vector<std::string> arguments{executable, "serve"};
    arguments.insert(arguments.end(), library.begin(), library.end());
    arguments.insert(arguments.end(), {"--listen", "127.0.0.1:0"});
    arguments.insert(arguments.end(), options.begin(), options.end());
    std::vector<char*> argv;
    // argv points into the strings of arguments, which must not be changed or moved from here
    // until the spawn.
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    // A limit this process could not raise again is set by a shell that then
    // becomes the server.
    const std::string shellScript =
        "ulimit -n " + std::to_string(hardLimit) + " && exec \"$0\" \"$@\"";
    std::string shell = "/bin/sh";
    // After "-c" and the script, the shell takes the next word as $0 and the rest as $@, so the
    // old argv follows unchanged and the quotes keep paths with blanks whole. ulimit -n sets both
    // limits, and exec keeps the process id, so pid_ is the server's and not that of a shell in
    // between.
    if (hardLimit != 0)
        argv.insert(argv.begin(), {shell.data(), const_cast<char*>("-c"),
                                   const_cast<char*>(shellScript.c_str())});
    // SIGPIPE as a shell leaves it, even if this process ignores it.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    // An ignored signal stays ignored across exec, so the default action has to be asked for
    // explicitly.
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    // The child inherits the limits of the moment; this process keeps its own.
    rlimit saved{};
    const bool limited = softLimit != 0 && getrlimit(RLIMIT_NOFILE, &saved) == 0;
    if (limited) {
        rlimit lowered = saved;
        // A soft limit above the hard one would be refused, so the request is capped: 1024 under a
        // hard limit of 512 becomes 512.
        lowered.rlim_cur = std::min<rlim_t>(softLimit, saved.rlim_max);
        setrlimit(RLIMIT_NOFILE, &lowered);
    }
    const int spawned = posix_spawn(&pid_, argv[0], &actions, &attributes, argv.data(), environ);
    // Restored before the result is looked at, so a failed start leaves this process's limit as it
    // was too.
    if (limited)
        setrlimit(RLIMIT_NOFILE, &saved);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // With this copy still open, fgets below would wait forever on a child that exits without
    // printing, as the pipe would never reach its end.
    close(pipeEnds[1]);
    if (spawned != 0) {
        close(pipeEnds[0]);
        // posix_spawn leaves the id unspecified on failure, so it is put back to the value meaning
        // no child.
        pid_ = -1;
        throw std::runtime_error("cannot start " + executable);
    }
    // The stream takes over the descriptor, and fclose in the destructor closes both. It stays
    // open while the child lives, so later output to stdout still has a reader.
    output_ = fdopen(pipeEnds[0], "r");
    char line[256] = {};
    if (!output_ || !std::fgets(line, sizeof line, output_))
        throw std::runtime_error("the server printed nothing");
    const std::string text = line;
    const std::string prefix = "listening on 127.0.0.1:";
    if (text.rfind(prefix, 0) != 0)
        throw std::runtime_error("unexpected first line: " + text);
    port_ = static_cast<unsigned short>(std::stoi(text.substr(prefix.size())));
}

ServerProcess::~ServerProcess() {
    // The check matters because kill with -1 addresses all processes this user may signal. Waiting
    // after SIGKILL keeps the child from staying behind as a zombie.
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (output_)
        std::fclose(output_);
}

// To be called once, with a signal that ends the server, since the wait has no time limit.
// Resetting pid_ then tells the destructor that the child is gone.
int ServerProcess::Signal(int signal) {
    kill(pid_, signal);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    // A child ended by SIGKILL, signal 9, gives 137, as a shell would report it.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

} // namespace ulklibrary::test
