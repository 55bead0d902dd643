// Two `ulklibrary serve` processes over one PostgreSQL database, as behind a
// load balancer: what one node acknowledges the other serves, an account
// changed from the command line changes on both at once, and neither a
// killed node nor a database that goes away and comes back loses a write
// that was acknowledged.
#include "server/accounts/Accounts.h"
#include "server/books/BookFolderReader.h"
#include "server/store/LibraryStore.h"
#include "server/store/StoreLocation.h"
#include "tests/server/support/ServerProcess.h"
#include "tests/server/support/TestHttpClient.h"
#include "tests/server/support/TestLibrary.h"
#include "tests/support/PostgresServer.h"

#include <algorithm>
#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <optional>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char** environ;

namespace ulklibrary {
namespace {

namespace fs = std::filesystem;
namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;

// Bounds for a slow machine (a sanitizer build, a busy CI), not waits for
// something to happen: a node that hangs fails the test instead of holding it.
constexpr auto kAnswerBound = std::chrono::seconds(60);
constexpr auto kProgressBound = std::chrono::seconds(120);

// An answer within kAnswerBound; status 0 when there was none (refused,
// reset, or nothing in time).
test::HttpAnswer Ask(unsigned short port, http::verb method, const std::string& target,
                     const std::optional<std::string>& text = std::nullopt) {
    net::io_context io;
    beast::tcp_stream stream(io);
    http::request<http::string_body> request(method, target, 11);
    request.set(http::field::host, "127.0.0.1");
    if (text)
        request.set("X-Text", test::XTextHeader(*text));
    if (method == http::verb::post)
        request.body() = "\r\nNote Data\r\n";
    request.keep_alive(false);
    request.prepare_payload();
    beast::flat_buffer buffer;
    http::response<http::string_body> response;
    beast::error_code failure;
    stream.expires_after(kAnswerBound);
    stream.async_connect({net::ip::make_address("127.0.0.1"), port}, [&](beast::error_code error) {
        if (error) {
            failure = error;
            return;
        }
        http::async_write(stream, request, [&](beast::error_code written, std::size_t) {
            if (written) {
                failure = written;
                return;
            }
            http::async_read(stream, buffer, response,
                             [&](beast::error_code read, std::size_t) { failure = read; });
        });
    });
    io.run();
    if (failure)
        return {};
    return {response.result_int(), response.body(),
            std::string(response[http::field::content_type])};
}

std::string Login(const std::string& user, const std::string& password) {
    return "UserName=" + user + "&Password=" + test::FormEncode(password);
}

std::string Command(const std::string& command, const std::string& query) {
    return "/ULKLibrary.dll?" + command + "?" + query;
}

struct CommandRun {
    int status = -1;
    std::string errors;
};

// `ulklibrary ARGUMENTS` with input on its stdin, as an administrator runs it.
CommandRun RunUlklibrary(const fs::path& folder, std::vector<std::string> arguments,
                         const std::string& input) {
    const fs::path in = folder / "command-input.txt";
    const fs::path errors = folder / "command-errors.txt";
    std::ofstream(in, std::ios::binary) << input;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, in.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    arguments.insert(arguments.begin(), ULKLIBRARY_EXECUTABLE);
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = -1;
    CommandRun run;
    if (posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        waitpid(child, &status, 0);
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    std::ifstream file(errors, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    run.errors = text.str();
    return run;
}

// Where one writer writes, alone: a page's highlights or a picture's note of
// one user. Every write carries its number, so what is stored tells which
// write it was.
struct Slot {
    bool note;
    int page;
    int index; // the picture, for a note
};

const std::vector<Slot> kSlots{{false, 0, 0}, {false, 2, 0}, {false, 4, 0}, {true, 1, 1}};

std::string SlotName(const Slot& slot) {
    return slot.note ? "the note on picture " + std::to_string(slot.index) + " of page " +
                           std::to_string(slot.page)
                     : "the highlights of page " + std::to_string(slot.page);
}

std::string WrittenText(const Slot& slot, int write) {
    return slot.note ? "note " + std::to_string(write) : std::to_string(write) + ",100000,@@\r\n";
}

// The number of the write a read found: -1 for none stored, -2 for an
// answer that is no write of ours.
int WriteFound(const Slot& slot, const test::HttpAnswer& answer) {
    if (slot.note && answer.status == 404)
        return -1;
    if (!slot.note && answer.body == "\r\n")
        return -1;
    const std::string prefix = slot.note ? "note " : "";
    const std::string body = answer.body.substr(0, answer.body.find(','));
    if (answer.status != 200 || body.rfind(prefix, 0) != 0)
        return -2;
    try {
        const int write = std::stoi(body.substr(prefix.size()));
        return WrittenText(slot, write) == answer.body ? write : -2;
    } catch (const std::exception&) {
        return -2;
    }
}

class Node {
public:
    Node(const std::string& connection, const fs::path& log)
        : log_(log), process_(test::ServerProcess::Store{connection}, log,
                              {"--threads", "2", "--no-access-log"}) {}
    unsigned short Port() const { return process_.Port(); }
    int Kill() { return process_.Signal(SIGKILL); }
    const fs::path& Log() const { return log_; }

private:
    fs::path log_;
    test::ServerProcess process_;
};

// Whether the tests' database is there; the writers judge their answers by
// it.
enum class Database { Up, Down, Returning };

// One thread per slot writes numbered writes, one after another, through the
// nodes in turn, and reads each acknowledged one back through the next node.
// What every answer must be: a 200 with the write just acknowledged, or,
// only while the database is away, a 503; an answer that comes while the
// database is down throughout its request must be a 503.
class Writers {
public:
    struct Options {
        std::string user;
        std::string password;
        int book = 1;
        std::vector<unsigned short> nodes;
        bool readBack = true;
        bool stopAtFirstFailure = false;
        const std::atomic<Database>* database = nullptr;
    };

    struct Progress {
        int lastAcknowledged = -1;
        int lastSent = -1;
        std::vector<int> acknowledgedBy; // per node
        int answeredWhileDown = 0;
    };

    explicit Writers(Options options) : options_(std::move(options)) {
        progress_.resize(kSlots.size());
        for (Progress& progress : progress_)
            progress.acknowledgedBy.assign(options_.nodes.size(), 0);
        for (std::size_t slot = 0; slot < kSlots.size(); ++slot)
            threads_.emplace_back([this, slot] { Write(slot); });
    }
    ~Writers() { Stop(); }

    // Until reached holds for every slot's progress; false when it does not
    // within kProgressBound, or every writer has given up.
    bool WaitUntil(const std::function<bool(const Progress&)>& reached) {
        std::unique_lock lock(mutex_);
        const auto all = [&] {
            for (const Progress& progress : progress_)
                if (!reached(progress))
                    return false;
            return true;
        };
        changed_.wait_for(lock, kProgressBound, [&] { return all() || writing_ == 0; });
        return all();
    }

    // Lets each writer finish the request it is in, and no more.
    void Stop() {
        stopping_ = true;
        for (std::thread& thread : threads_)
            thread.join();
        threads_.clear();
    }

    std::vector<Progress> Snapshot() {
        std::lock_guard lock(mutex_);
        return progress_;
    }

    std::vector<std::string> Faults() {
        std::lock_guard lock(mutex_);
        return faults_;
    }

private:
    Database Now() const { return options_.database ? options_.database->load() : Database::Up; }

    // Sends one request and judges the answer by the database's state; true
    // when it was a 200.
    bool Judged(std::size_t slot, const std::string& what, std::size_t node, http::verb method,
                const std::string& target, const std::optional<std::string>& text,
                test::HttpAnswer& answer) {
        const Database before = Now();
        answer = Ask(options_.nodes[node], method, target, text);
        const Database after = Now();
        std::lock_guard lock(mutex_);
        const bool down = before == Database::Down && after == Database::Down;
        if (down)
            ++progress_[slot].answeredWhileDown;
        const bool allowed =
            down ? answer.status == 503
                 : answer.status == 200 || (options_.database != nullptr && answer.status == 503);
        if (!allowed && !options_.stopAtFirstFailure)
            faults_.push_back(what + " of " + SlotName(kSlots[slot]) + " on node " +
                              std::to_string(node + 1) + " answered " +
                              std::to_string(answer.status) +
                              (down ? " while the database was down" : "") + ": " + answer.body);
        return answer.status == 200;
    }

    void Write(std::size_t slot) {
        WriteUntilStopped(slot);
        std::lock_guard lock(mutex_);
        --writing_;
        changed_.notify_all();
    }

    void WriteUntilStopped(std::size_t slot) {
        const Slot& where = kSlots[slot];
        const std::string place = Login(options_.user, options_.password) +
                                  "&Book=" + std::to_string(options_.book) +
                                  "&Page=" + std::to_string(where.page) +
                                  (where.note ? "&Index=" + std::to_string(where.index) : "");
        const std::string writeTarget =
            Command(where.note ? "ReplaceNote" : "SetHighlightedText", place);
        const std::string readTarget =
            Command(where.note ? "GetNote" : "GetHighlightedText", place);
        const std::size_t nodes = options_.nodes.size();
        for (int write = 0; !stopping_; ++write) {
            const std::size_t node = static_cast<std::size_t>(write) % nodes;
            {
                std::lock_guard lock(mutex_);
                progress_[slot].lastSent = write;
            }
            test::HttpAnswer answer;
            const bool acknowledged =
                Judged(slot, "write " + std::to_string(write), node, http::verb::post, writeTarget,
                       WrittenText(where, write), answer);
            if (!acknowledged && options_.stopAtFirstFailure)
                return;
            if (acknowledged) {
                std::lock_guard lock(mutex_);
                progress_[slot].lastAcknowledged = write;
                ++progress_[slot].acknowledgedBy[node];
            }
            if (acknowledged && options_.readBack) {
                const std::size_t next = (node + 1) % nodes;
                test::HttpAnswer read;
                if (Judged(slot, "the read after write " + std::to_string(write), next,
                           http::verb::get, readTarget, std::nullopt, read) &&
                    WriteFound(where, read) != write) {
                    std::lock_guard lock(mutex_);
                    faults_.push_back("node " + std::to_string(next + 1) + " read " +
                                      SlotName(where) + " as \"" + read.body + "\" after write " +
                                      std::to_string(write) + " was acknowledged");
                }
            }
            changed_.notify_all();
        }
    }

    Options options_;
    std::atomic<bool> stopping_{false};
    std::mutex mutex_; // guards progress_ and faults_
    std::condition_variable changed_;
    std::vector<Progress> progress_;
    std::vector<std::string> faults_;
    std::size_t writing_ = kSlots.size();
    std::vector<std::thread> threads_;
};

// Each fault once, the first few of them: a node that fails every request
// would otherwise bury the test's report.
void ReportFaults(Writers& writers) {
    const std::vector<std::string> faults = writers.Faults();
    for (std::size_t at = 0; at < faults.size() && at < 10; ++at)
        ADD_FAILURE() << faults[at];
    if (faults.size() > 10)
        ADD_FAILURE() << "and " << faults.size() - 10 << " more";
}

class TwoNodes : public testing::Test {
protected:
    void SetUp() override {
        database_ = PostgresServer::Shared();
        if (!database_)
            GTEST_SKIP() << PostgresServer::SkipReason();
        connection_ = database_->CreateDatabase();
        {
            const StoreLocation location = StoreLocation::Parse(connection_);
            LibraryStore::Create(location);
            LibraryStore store(location);
            std::vector<std::string> notes;
            book_ = store.AddBook(ReadBookFolder(test::FixturePath("small-book"), notes));
            store.AddUser("alice", HashPassword("alice secret"));
            store.AddUser("bob", HashPassword("bob secret"));
        }
        for (int node = 1; node <= 2; ++node)
            nodes_.push_back(std::make_unique<Node>(
                connection_, folder_.Path() / ("node" + std::to_string(node) + ".log")));
    }

    void TearDown() override {
        // What the nodes logged tells why they answered as they did.
        if (!HasFailure())
            return;
        for (const auto& node : nodes_) {
            std::ifstream log(node->Log(), std::ios::binary);
            std::ostringstream text;
            text << log.rdbuf();
            std::cerr << "--- " << node->Log().filename().string() << " ---\n"
                      << text.str().substr(0, 8000) << "\n";
        }
    }

    unsigned short Port(int node) const { return nodes_[static_cast<std::size_t>(node)]->Port(); }

    std::string Book() const { return "&Book=" + std::to_string(book_); }

    // Each slot's stored write, read through every node, is the last one
    // acknowledged or one sent after it that was not answered.
    void ExpectEveryAcknowledgedWrite(const std::string& user, const std::string& password,
                                      const std::vector<Writers::Progress>& progress,
                                      const std::vector<int>& readThrough) {
        for (std::size_t slot = 0; slot < kSlots.size(); ++slot) {
            const Slot& where = kSlots[slot];
            const std::string target =
                Command(where.note ? "GetNote" : "GetHighlightedText",
                        Login(user, password) + Book() + "&Page=" + std::to_string(where.page) +
                            (where.note ? "&Index=" + std::to_string(where.index) : ""));
            for (const int node : readThrough) {
                const test::HttpAnswer answer = Ask(Port(node), http::verb::get, target);
                const int found = WriteFound(where, answer);
                EXPECT_GE(found, progress[slot].lastAcknowledged)
                    << user << "'s " << SlotName(where) << " through node " << node + 1 << ": "
                    << answer.status << " \"" << answer.body << "\"";
                EXPECT_LE(found, progress[slot].lastSent) << SlotName(where);
            }
        }
    }

    PostgresServer* database_ = nullptr;
    test::TemporaryFolder folder_;
    std::string connection_;
    int book_ = 0;
    std::vector<std::unique_ptr<Node>> nodes_;
};

struct Step {
    int node; // 0 or 1
    http::verb method;
    std::string command;
    std::string where; // after the login and the book
    std::optional<std::string> text;
    unsigned status;
    std::optional<std::string> body;
};

// Each write is acknowledged by one node and read at once through the other.
TEST_F(TwoNodes, AWriteAcknowledgedByOneNodeIsReadOnTheOther) {
    const std::string headersWithoutNote = "Red box,DIB,n,0,135054,200,100,300,150\r\n"
                                           "Clear strip,DIB,n,0,150,10,3,10,3\r\n"
                                           "Green column,DIB,n,0,9654,40,80,40,80\r\n";
    const std::string headersWithNote = "Red box,DIB,n,0,135054,200,100,300,150\r\n"
                                        "Clear strip,DIB,y,0,150,10,3,10,3\r\n"
                                        "Green column,DIB,n,0,9654,40,80,40,80\r\n";
    const auto post = http::verb::post;
    const auto get = http::verb::get;
    const std::vector<Step> steps{
        {0, post, "SetHighlightedText", "&Page=2", "12,40,@@57,60,@@\r\n", 200, {}},
        {1, get, "GetHighlightedText", "&Page=2", {}, 200, "12,40,@@57,60,@@\r\n"},
        {1, post, "SetHighlightedText", "&Page=2", "5,9,@@\r\n", 200, {}},
        {0, get, "GetHighlightedText", "&Page=2", {}, 200, "5,9,@@\r\n"},
        {0, post, "SetHighlightedText", "&Page=2", "\r\n", 200, {}},
        {1, get, "GetHighlightedText", "&Page=2", {}, 200, "\r\n"},
        {1, post, "AddNote", "&Page=1&Index=2", "made on the second node", 200, {}},
        {0, get, "GetNote", "&Page=1&Index=2", {}, 200, "made on the second node"},
        {0, get, "GetPictureHeaders", "&Page=1", {}, 200, headersWithNote},
        {0, post, "ReplaceNote", "&Page=1&Index=2", "changed on the first", 200, {}},
        {1, get, "GetNote", "&Page=1&Index=2", {}, 200, "changed on the first"},
        {1, get, "DeleteNote", "&Page=1&Index=2", {}, 200, {}},
        {0, get, "GetNote", "&Page=1&Index=2", {}, 404, {}},
        {0, get, "GetPictureHeaders", "&Page=1", {}, 200, headersWithoutNote},
    };
    const std::string alice = Login("alice", "alice secret");
    for (std::size_t at = 0; at < steps.size(); ++at) {
        const Step& step = steps[at];
        const test::HttpAnswer answer =
            Ask(Port(step.node), step.method, Command(step.command, alice + Book() + step.where),
                step.text);
        EXPECT_EQ(answer.status, step.status)
            << "step " << at << ": " << step.command << " on node " << step.node + 1;
        if (step.body) {
            EXPECT_EQ(answer.body, *step.body)
                << "step " << at << ": " << step.command << " on node " << step.node + 1;
        }
    }
}

// The command line changes the database only; each node must check the
// stored hash rather than trust the login it remembers.
TEST_F(TwoNodes, APasswordChangedOrAUserRemovedStopsWorkingOnBothNodesAtOnce) {
    const auto connect = [&](int node, const std::string& password) {
        return Ask(Port(node), http::verb::get, Command("Connect", Login("alice", password)))
            .status;
    };
    const auto highlights = [&](int node, const std::string& password) {
        return Ask(Port(node), http::verb::get,
                   Command("GetHighlightedText", Login("alice", password) + Book() + "&Page=0"))
            .status;
    };
    for (int node = 0; node < 2; ++node) {
        EXPECT_EQ(connect(node, "alice secret"), 200u);
        EXPECT_EQ(connect(node, "alice secret"), 200u); // now remembered
    }

    const CommandRun passwd = RunUlklibrary(
        folder_.Path(), {"user", "passwd", "--store", connection_, "alice"}, "a new secret\n");
    ASSERT_EQ(passwd.status, 0) << passwd.errors;
    for (int node = 0; node < 2; ++node) {
        EXPECT_EQ(connect(node, "alice secret"), 404u) << "node " << node + 1;
        EXPECT_EQ(highlights(node, "alice secret"), 403u) << "node " << node + 1;
        EXPECT_EQ(connect(node, "a new secret"), 200u) << "node " << node + 1;
        EXPECT_EQ(highlights(node, "a new secret"), 200u) << "node " << node + 1;
    }

    const CommandRun remove =
        RunUlklibrary(folder_.Path(), {"user", "remove", "--store", connection_, "alice"}, "");
    ASSERT_EQ(remove.status, 0) << remove.errors;
    for (int node = 0; node < 2; ++node) {
        EXPECT_EQ(connect(node, "a new secret"), 404u) << "node " << node + 1;
        EXPECT_EQ(highlights(node, "a new secret"), 403u) << "node " << node + 1;
        EXPECT_EQ(
            Ask(Port(node), http::verb::get, Command("Connect", Login("bob", "bob secret"))).status,
            200u)
            << "node " << node + 1;
    }
}

struct BookChange {
    const char* name;
    bool replaced;                   // by a new edition; removed otherwise
    std::optional<std::string> page; // the third page afterwards; none when the book is gone
};

void PrintTo(const BookChange& change, std::ostream* out) {
    *out << change.name;
}

class TwoNodesBookChange : public TwoNodes, public testing::WithParamInterface<BookChange> {};

const std::string kNewThirdPage = "<H1>Chapter Two</H1><P>Rewritten for the second edition.";

// A book replaced or removed from the command line: each node has kept the
// page it served, and each must serve what the library holds now.
TEST_P(TwoNodesBookChange, IsServedAsItNowIsByBothNodes) {
    const fs::path edition = folder_.Path() / "second-edition";
    fs::copy(test::FixturePath("small-book"), edition, fs::copy_options::recursive);
    std::ofstream(edition / "pages" / "3.ulkp", std::ios::binary | std::ios::trunc)
        << kNewThirdPage;
    const std::string page = Command("GetPage", Book().substr(1) + "&Page=3");
    for (int node = 0; node < 2; ++node) {
        for (int again = 0; again < 4; ++again) // on every thread of the node
            ASSERT_EQ(Ask(Port(node), http::verb::get, page).status, 200u);
    }

    const std::string book = std::to_string(book_);
    const CommandRun run = RunUlklibrary(
        folder_.Path(),
        GetParam().replaced ? std::vector<std::string>{"import", "--store", connection_,
                                                       edition.string(), "--replace", book}
                            : std::vector<std::string>{"remove-book", "--store", connection_, book},
        "");
    ASSERT_EQ(run.status, 0) << run.errors;
    for (int node = 0; node < 2; ++node) {
        for (int again = 0; again < 4; ++again) {
            const test::HttpAnswer answer = Ask(Port(node), http::verb::get, page);
            if (GetParam().page) {
                EXPECT_EQ(answer.status, 200u) << "node " << node + 1;
                EXPECT_EQ(answer.body, *GetParam().page) << "node " << node + 1;
            } else {
                EXPECT_EQ(answer.status, 404u) << "node " << node + 1 << ": " << answer.body;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Table, TwoNodesBookChange,
                         testing::Values(BookChange{"Replaced", true, kNewThirdPage},
                                         BookChange{"Removed", false, std::nullopt}),
                         [](const testing::TestParamInfo<BookChange>& info) {
                             return std::string(info.param.name);
                         });

// A node killed while writes stream to it: everything it acknowledged is
// read through the other node.
TEST_F(TwoNodes, AKilledNodeLosesNoAcknowledgedWrite) {
    Writers::Options options;
    options.user = "alice";
    options.password = "alice secret";
    options.book = book_;
    options.nodes = {Port(0)};
    options.readBack = false;
    options.stopAtFirstFailure = true;
    std::vector<Writers::Progress> progress;
    {
        Writers writers(options);
        EXPECT_TRUE(writers.WaitUntil(
            [](const Writers::Progress& slot) { return slot.lastAcknowledged >= 10; }));
        EXPECT_EQ(nodes_[0]->Kill(), 128 + SIGKILL);
        writers.Stop();
        progress = writers.Snapshot();
    }
    ExpectEveryAcknowledgedWrite("alice", "alice secret", progress, {1});

    // Nothing the killed node was writing stays locked: the other node takes
    // writes to the same places at once.
    Writers::Options survivor = options;
    survivor.nodes = {Port(1)};
    survivor.readBack = true;
    survivor.stopAtFirstFailure = false;
    Writers writers(survivor);
    EXPECT_TRUE(writers.WaitUntil(
        [](const Writers::Progress& slot) { return slot.lastAcknowledged >= 2; }));
    writers.Stop();
    ReportFaults(writers);
}

struct OutageCase {
    const char* name;
    PostgresServer::StopMode mode;
};

void PrintTo(const OutageCase& row, std::ostream* out) {
    *out << row.name;
}

class TwoNodesOutage : public TwoNodes, public testing::WithParamInterface<OutageCase> {};

// The database stopped while both nodes are busy (cleanly, or as in a
// crash) and started again: while it is down every request gets a 503,
// never a 200 that stored nothing; then both nodes serve again by
// themselves, and what they acknowledged before is there.
TEST_P(TwoNodesOutage, TheDatabaseStoppedAndStartedUnderLoad) {
    std::atomic<Database> state{Database::Up};
    Writers::Options before;
    before.user = "alice";
    before.password = "alice secret";
    before.book = book_;
    before.nodes = {Port(0), Port(1)};
    before.database = &state;
    std::vector<Writers::Progress> acknowledgedBefore;
    {
        Writers writers(before);
        ASSERT_TRUE(writers.WaitUntil([](const Writers::Progress& slot) {
            return slot.acknowledgedBy[0] >= 3 && slot.acknowledgedBy[1] >= 3;
        }));
        database_->Stop(GetParam().mode);
        state = Database::Down;
        // Every writer has had answers while the database was down on both
        // nodes (it turns to the other node after each request).
        EXPECT_TRUE(writers.WaitUntil(
            [](const Writers::Progress& slot) { return slot.answeredWhileDown >= 4; }));
        writers.Stop();
        acknowledgedBefore = writers.Snapshot();
        ReportFaults(writers);
    }
    state = Database::Returning;
    database_->Start();
    state = Database::Up;

    // bob's slots now, so that alice's hold what was written before.
    Writers::Options after = before;
    after.user = "bob";
    after.password = "bob secret";
    std::vector<Writers::Progress> acknowledgedAfter;
    {
        Writers writers(after);
        EXPECT_TRUE(writers.WaitUntil([](const Writers::Progress& slot) {
            return slot.acknowledgedBy[0] >= 3 && slot.acknowledgedBy[1] >= 3;
        })) << "the nodes did not serve again once the database was back";
        writers.Stop();
        acknowledgedAfter = writers.Snapshot();
        ReportFaults(writers);
    }
    ExpectEveryAcknowledgedWrite("alice", "alice secret", acknowledgedBefore, {0, 1});
    ExpectEveryAcknowledgedWrite("bob", "bob secret", acknowledgedAfter, {0, 1});
}

// Readers on both nodes at once, each asking count times; the answers'
// statuses, in no order.
std::vector<unsigned> ReadAtOnce(const std::vector<unsigned short>& ports,
                                 const std::string& target, int readersPerNode, int count) {
    std::mutex mutex;
    std::vector<unsigned> statuses;
    std::vector<std::thread> readers;
    for (const unsigned short port : ports)
        for (int reader = 0; reader < readersPerNode; ++reader)
            readers.emplace_back([&, port] {
                for (int read = 0; read < count; ++read) {
                    const unsigned status = Ask(port, http::verb::get, target).status;
                    std::lock_guard lock(mutex);
                    statuses.push_back(status);
                }
            });
    for (std::thread& reader : readers)
        reader.join();
    return statuses;
}

// The database restarted while the nodes are idle, their pools holding
// connections it has ended: the readers' next requests are answered, not
// refused for a database that is back.
TEST_P(TwoNodesOutage, RequestsAfterARestartWhileIdleAreAnswered) {
    const std::string read =
        Command("GetHighlightedText", Login("bob", "bob secret") + Book() + "&Page=3");
    for (const unsigned status : ReadAtOnce({Port(0), Port(1)}, read, 4, 10))
        ASSERT_EQ(status, 200u);
    database_->Stop(GetParam().mode);
    database_->Start();
    const std::vector<unsigned> after = ReadAtOnce({Port(0), Port(1)}, read, 4, 1);
    EXPECT_EQ(std::count(after.begin(), after.end(), 200u), static_cast<long>(after.size()))
        << "of " << after.size() << " first reads after the restart, "
        << std::count(after.begin(), after.end(), 503u) << " were answered 503";
}

INSTANTIATE_TEST_SUITE_P(Modes, TwoNodesOutage,
                         testing::Values(OutageCase{"Stopped", PostgresServer::StopMode::Clean},
                                         OutageCase{"Crashed", PostgresServer::StopMode::Crash}),
                         [](const testing::TestParamInfo<OutageCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace ulklibrary
