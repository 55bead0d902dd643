/*
 * Runs the server executable as a child process on a loopback port the system picks, and reads
 * that port from the first line the child prints. The constructor blocks until that line arrives,
 * so a finished object has a known port. pid_ says who still has to reap the child: Signal does so
 * and sets it to -1, otherwise the destructor kills and reaps it.
 */
#include "ServerProcess.h"

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace ulklibrary::test {

ServerProcess::ServerProcess(const std::filesystem::path& database,
                             const std::filesystem::path& errorFile) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        throw std::runtime_error("pipe failed");
    const std::string errors = errorFile.empty() ? "/dev/null" : errorFile.string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const std::string executable = ULKLIBRARY_EXECUTABLE;
    const std::string db = database.string();
    std::vector<char*> argv{const_cast<char*>(executable.c_str()), const_cast<char*>("serve"),
                            const_cast<char*>(db.c_str()),         const_cast<char*>("--listen"),
                            const_cast<char*>("127.0.0.1:0"),      nullptr};
    const int spawned =
        posix_spawn(&pid_, executable.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // While the parent held this end open, fgets would never see end of file from a child that
    // died without printing.
    close(pipeEnds[1]);
    if (spawned != 0) {
        close(pipeEnds[0]);
        pid_ = -1;
        throw std::runtime_error("cannot start " + executable);
    }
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
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (output_)
        std::fclose(output_);
}

// Waits until the child ends, so the signal must be one that ends it. Death by a signal is
// reported as shells do: SIGKILL, 9, gives 137. Call it only while pid_ is a live child, as kill
// with -1 addresses every process it may signal.
int ServerProcess::Signal(int signal) {
    kill(pid_, signal);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

} // namespace ulklibrary::test
