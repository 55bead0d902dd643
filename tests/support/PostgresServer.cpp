#include "PostgresServer.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <grp.h>
#include <libpq-fe.h>
#include <memory>
#include <netinet/in.h>
#include <pwd.h>
#include <random>
#include <sstream>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The unprivileged role that owns every database the tests get, as a
// deployment's library would run.
constexpr const char* kLibraryRole = "library";

struct SharedState {
    std::once_flag once;
    std::unique_ptr<PostgresServer> server;
    std::string skipReason;
    std::string failure;
};

SharedState& State() {
    static SharedState state;
    return state;
}

bool HasServerTools(const fs::path& folder) {
    std::error_code ignored;
    return fs::is_regular_file(folder / "initdb", ignored) &&
           fs::is_regular_file(folder / "pg_ctl", ignored) &&
           fs::is_regular_file(folder / "postgres", ignored);
}

// Debian installs each major version under /usr/lib/postgresql/N/bin and
// puts none of the server's programs on PATH; the newest wins.
fs::path FindBinaries() {
    fs::path best;
    long bestVersion = -1;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/usr/lib/postgresql", error)) {
        const std::string name = entry.path().filename().string();
        char* end = nullptr;
        const long version = std::strtol(name.c_str(), &end, 10);
        if (end == name.c_str() || *end != '\0' || !HasServerTools(entry.path() / "bin"))
            continue;
        if (version > bestVersion) {
            bestVersion = version;
            best = entry.path() / "bin";
        }
    }
    if (!best.empty())
        return best;
    if (std::FILE* pipe = popen("pg_config --bindir 2>/dev/null", "r")) {
        char line[4096] = {};
        const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
        pclose(pipe);
        std::string folder = read ? line : "";
        while (!folder.empty() && (folder.back() == '\n' || folder.back() == '\r'))
            folder.pop_back();
        if (!folder.empty() && HasServerTools(folder))
            return folder;
    }
    return {};
}

std::string Tail(const fs::path& file, std::size_t size) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const std::string all = text.str();
    return all.size() > size ? "..." + all.substr(all.size() - size) : all;
}

std::vector<char*> ArgumentPointers(std::vector<std::string>& arguments) {
    std::vector<char*> pointers;
    for (std::string& argument : arguments)
        pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    return pointers;
}

// In a child between fork and exec only async-signal-safe calls are made.
[[noreturn]] void ExecChild(int input, int output, bool switchUser, uid_t uid, gid_t gid,
                            const char* program, char* const* argv) {
    if (dup2(input, STDIN_FILENO) < 0 || dup2(output, STDOUT_FILENO) < 0 ||
        dup2(output, STDERR_FILENO) < 0)
        _exit(126);
    // Nothing of this program's (test servers' sockets, pipes) may outlive it
    // in the database server.
    close_range(3, ~0U, 0);
    if (switchUser && (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0))
        _exit(126);
    umask(077);
    execv(program, argv);
    _exit(127);
}

bool PortIsFree(unsigned short port) {
    const int probe = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (probe < 0)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    const bool bound = bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(probe);
    return bound;
}

// Below the kernel's range of ephemeral ports, so that no client connection
// can take the port while the server is stopped; a clash with another test
// program's server shows when binding, and another port is tried.
unsigned short PickPort() {
    static std::mt19937 random{std::random_device{}()};
    std::uniform_int_distribution<int> ports(20000, 32000);
    for (int attempt = 0; attempt < 200; ++attempt) {
        const auto port = static_cast<unsigned short>(ports(random));
        if (PortIsFree(port))
            return port;
    }
    throw std::runtime_error("PostgreSQL for the tests: no free loopback port in 20000-32000");
}

// initdb is most of what a server costs to start, and every test runs in a
// program of its own: the first one keeps what initdb made in the build
// folder, and later ones copy it. One template per server version.
fs::path TemplateFolder(const fs::path& binaries) {
    const fs::path cache = ULK_POSTGRES_TEMPLATE_CACHE;
    if (cache.empty())
        return {};
    std::string name = "initdb" + binaries.string();
    std::replace(name.begin(), name.end(), '/', '-');
    return cache / name;
}

// Copied aside first and renamed into place whole, so that a program
// copying it never sees half of one; of two programs racing, one keeps its
// copy. Failing to keep one only costs the next program an initdb.
void SaveTemplate(const fs::path& data, const fs::path& cached) {
    std::error_code error;
    fs::create_directories(cached.parent_path(), error);
    const fs::path partial = cached.string() + ".partial-" + std::to_string(getpid());
    fs::copy(data, partial, fs::copy_options::recursive, error);
    if (!error)
        fs::rename(partial, cached, error);
    if (error)
        fs::remove_all(partial, error);
}

} // namespace

PostgresServer* PostgresServer::Shared() {
    SharedState& state = State();
    std::call_once(state.once, [&state] {
        const fs::path binaries = FindBinaries();
        if (binaries.empty()) {
            state.skipReason = "PostgreSQL is not installed: no initdb, pg_ctl and postgres under "
                               "/usr/lib/postgresql/*/bin nor in `pg_config --bindir` (install "
                               "postgresql-15, as scripts/debian-packages.txt lists)";
            return;
        }
        Account account;
        if (geteuid() == 0) {
            // initdb and the server refuse to run as root.
            const passwd* user = getpwnam("postgres");
            if (user == nullptr) {
                state.skipReason = "PostgreSQL refuses to run as root, and there is no "
                                   "\"postgres\" system user to run it as (install postgresql-15)";
                return;
            }
            account = {true, user->pw_uid, user->pw_gid};
        }
        std::unique_ptr<PostgresServer> server(new PostgresServer(binaries, account));
        try {
            server->Initialize();
            state.server = std::move(server);
        } catch (const std::exception& error) {
            state.failure = error.what();
        }
    });
    if (!state.failure.empty())
        throw std::runtime_error(state.failure);
    return state.server.get();
}

std::string PostgresServer::SkipReason() {
    return State().skipReason;
}

PostgresServer::PostgresServer(fs::path binaries, Account account)
    : binaries_(std::move(binaries)), account_(account), owner_(getpid()) {}

PostgresServer::~PostgresServer() {
    // A forked child that exits must not take the server of the program it
    // was forked from.
    if (getpid() != owner_)
        return;
    std::error_code ignored;
    if (!data_.empty() && fs::exists(data_ / "postmaster.pid", ignored)) {
        try {
            // Nothing is kept: no need to wait for a checkpoint.
            RunTool("pg_ctl", {"stop", "-D", data_.string(), "-m", "immediate", "-w", "-s"});
        } catch (const std::exception&) {
            // The watchdog tries again once this program is gone.
        }
    }
    if (!folder_.empty())
        fs::remove_all(folder_, ignored);
    if (watchdogPipe_ >= 0)
        close(watchdogPipe_);
    if (watchdog_ > 0)
        waitpid(watchdog_, nullptr, 0);
}

void PostgresServer::Initialize() {
    // The server's socket path has a length limit (about 100 bytes), and the
    // "postgres" user must reach the folder: /tmp serves both.
    fs::path base = fs::temp_directory_path();
    if (account_.switchUser || base.string().size() > 60)
        base = "/tmp";
    std::string pattern = (base / "ulk-postgres-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("PostgreSQL for the tests: cannot make a folder in " +
                                 base.string());
    folder_ = pattern;
    data_ = folder_ / "data";
    HandToServerAccount(folder_);
    StartWatchdog();
    const fs::path cached = TemplateFolder(binaries_);
    std::error_code error;
    if (!cached.empty() && fs::exists(cached / "global" / "pg_control", error)) {
        fs::copy(cached, data_, fs::copy_options::recursive);
        HandToServerAccount(data_);
    } else {
        // No need to flush a throwaway cluster's initial files; the running
        // server keeps fsync on, so that the tests see what a real one keeps.
        RunTool("initdb", {"-D", data_.string(), "-U", "postgres", "-A", "trust", "-E", "UTF8",
                           "--locale=C", "--no-sync", "--no-instructions"});
        if (!cached.empty())
            SaveTemplate(data_, cached);
    }
    Configure();
    StartOnPort();
    Administer(std::string("CREATE ROLE ") + kLibraryRole + " LOGIN");
}

void PostgresServer::HandToServerAccount(const fs::path& folder) const {
    if (!account_.switchUser)
        return;
    const auto hand = [this](const fs::path& path) {
        if (lchown(path.c_str(), account_.uid, account_.gid) != 0)
            throw std::runtime_error("PostgreSQL for the tests: cannot hand " + path.string() +
                                     " to the postgres user");
    };
    hand(folder);
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        hand(entry.path());
}

void PostgresServer::StartWatchdog() {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        throw std::runtime_error("PostgreSQL for the tests: pipe failed");
    const int nowhere = open("/dev/null", O_RDWR | O_CLOEXEC);
    // Waits until every writing end is closed, which is when this program
    // ends however it ends, then stops the server and removes the folder.
    std::vector<std::string> arguments{
        "/bin/sh",
        "-c",
        "read -r line; [ -f \"$2/postmaster.pid\" ] && \"$1\" stop -D \"$2\" -m immediate -w -s; "
        "rm -rf \"$3\"",
        "ulk-postgres-watchdog",
        (binaries_ / "pg_ctl").string(),
        data_.string(),
        folder_.string()};
    std::vector<char*> argv = ArgumentPointers(arguments);
    const pid_t child = fork();
    if (child == 0) {
        // Its own session: a signal to this program's process group (a test
        // runner's timeout) leaves the watchdog to clean up.
        setsid();
        ExecChild(ends[0], nowhere, account_.switchUser, account_.uid, account_.gid, argv[0],
                  argv.data());
    }
    close(ends[0]);
    close(nowhere);
    if (child < 0) {
        close(ends[1]);
        throw std::runtime_error("PostgreSQL for the tests: fork failed");
    }
    watchdog_ = child;
    watchdogPipe_ = ends[1];
}

void PostgresServer::Configure() {
    // Small and cheap: the tests run many short servers side by side.
    // Autovacuum and JIT would only spend CPU on databases that live for
    // seconds; two nodes' pools and the tools fit in the connections.
    std::ofstream conf(data_ / "postgresql.conf", std::ios::app);
    conf << "\n# For the tests\n"
         << "listen_addresses = '127.0.0.1'\n"
         << "unix_socket_directories = '" << folder_.string() << "'\n"
         << "max_connections = 80\n"
         << "shared_buffers = 16MB\n"
         << "fsync = on\n"
         << "synchronous_commit = on\n"
         << "wal_level = minimal\n"
         << "max_wal_senders = 0\n"
         << "autovacuum = off\n"
         << "jit = off\n"
         << "max_parallel_workers_per_gather = 0\n";
    // Trusted without a password, and only from this machine.
    std::ofstream hba(data_ / "pg_hba.conf", std::ios::trunc);
    hba << "local all all trust\n"
        << "host all all 127.0.0.1/32 trust\n";
    if (!conf || !hba)
        throw std::runtime_error("PostgreSQL for the tests: cannot write the configuration in " +
                                 data_.string());
}

void PostgresServer::StartOnPort() {
    for (int attempt = 0;; ++attempt) {
        port_ = PickPort();
        const std::uintmax_t logged = [this] {
            std::error_code ignored;
            const auto size = fs::file_size(folder_ / "server.log", ignored);
            return ignored ? 0 : size;
        }();
        try {
            Start();
            return;
        } catch (const std::runtime_error&) {
            // Another test program's server may have taken the port since
            // it was probed.
            const std::string log = Tail(folder_ / "server.log", 100000);
            const bool portTaken =
                log.size() > logged && log.find("could not bind", logged) != std::string::npos;
            if (!portTaken || attempt >= 5)
                throw;
        }
    }
}

void PostgresServer::Start() {
    RunTool("pg_ctl", {"start", "-D", data_.string(), "-l", (folder_ / "server.log").string(), "-o",
                       "-p " + std::to_string(port_), "-w", "-t", "120", "-s"});
}

void PostgresServer::Stop(StopMode mode) {
    RunTool("pg_ctl", {"stop", "-D", data_.string(), "-m",
                       mode == StopMode::Crash ? "immediate" : "fast", "-w", "-t", "120", "-s"});
}

std::string PostgresServer::CreateDatabase() {
    std::lock_guard lock(mutex_);
    const std::string name = "library_" + std::to_string(++databases_);
    // template0: nothing an earlier test left in template1 comes along.
    Administer("CREATE DATABASE " + name + " OWNER " + kLibraryRole + " TEMPLATE template0");
    return "postgresql://127.0.0.1:" + std::to_string(port_) + "/" + name + "?user=" + kLibraryRole;
}

void PostgresServer::RunTool(const std::string& tool, const std::vector<std::string>& arguments) {
    const fs::path program = binaries_ / tool;
    std::vector<std::string> command{program.string()};
    command.insert(command.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv = ArgumentPointers(command);
    const int input = open("/dev/null", O_RDONLY | O_CLOEXEC);
    const int output =
        open((folder_ / "tools.log").c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (input < 0 || output < 0) {
        if (input >= 0)
            close(input);
        if (output >= 0)
            close(output);
        throw std::runtime_error("PostgreSQL for the tests: cannot open " +
                                 (folder_ / "tools.log").string());
    }
    const pid_t child = fork();
    if (child == 0)
        ExecChild(input, output, account_.switchUser, account_.uid, account_.gid, argv[0],
                  argv.data());
    close(input);
    close(output);
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        std::string what = tool;
        for (const std::string& argument : arguments)
            what += " " + argument;
        throw std::runtime_error("PostgreSQL for the tests: " + what + " failed\n" +
                                 FailureDetails());
    }
}

void PostgresServer::Administer(const std::string& sql) {
    const std::string port = std::to_string(port_);
    const char* keywords[] = {"host", "port", "user", "dbname", nullptr};
    const char* values[] = {folder_.c_str(), port.c_str(), "postgres", "postgres", nullptr};
    std::unique_ptr<PGconn, decltype(&PQfinish)> connection(PQconnectdbParams(keywords, values, 0),
                                                            &PQfinish);
    if (PQstatus(connection.get()) != CONNECTION_OK)
        throw std::runtime_error(std::string("PostgreSQL for the tests: cannot connect: ") +
                                 PQerrorMessage(connection.get()));
    std::unique_ptr<PGresult, decltype(&PQclear)> result(PQexec(connection.get(), sql.c_str()),
                                                         &PQclear);
    if (PQresultStatus(result.get()) != PGRES_COMMAND_OK)
        throw std::runtime_error("PostgreSQL for the tests: " + sql + ": " +
                                 PQerrorMessage(connection.get()));
}

std::string PostgresServer::FailureDetails() const {
    return "tools:\n" + Tail(folder_ / "tools.log", 3000) + "\nserver log:\n" +
           Tail(folder_ / "server.log", 3000);
}
