// The ulklibrary command line, run as the user runs it.
#include "TestLibrary.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/wait.h>

namespace ulklibrary {
namespace {

namespace fs = std::filesystem;

// status keeps -1 unless the shell exited normally, so no expected code of 0, 1 or 2 can match a
// run that was cut short.
struct CommandResult {
    int status = -1;
    std::string out;
    std::string err;
};

// gtest builds a new fixture for each test, so commands of one test share state only through
// folder_, and a test has to run init before it can expect a library.
class Cli : public testing::Test {
protected:
    // Runs ulklibrary with arguments (already shell-safe: the tests' own
    // temporary paths and words), stdin from a file holding input.
    CommandResult Ulklibrary(const std::string& arguments, const std::string& input = "") {
        // Each run overwrites these three files, so the output is copied into the result before
        // the next command starts.
        const fs::path in = folder_.Path() / "stdin.txt";
        const fs::path out = folder_.Path() / "stdout.txt";
        const fs::path err = folder_.Path() / "stderr.txt";
        // The unnamed stream is closed at the end of this statement, so the input is on disk
        // before the shell opens it. Empty input still makes a file, and the program meets end of
        // file at once.
        std::ofstream(in, std::ios::binary) << input;
        const std::string command = std::string(ULKLIBRARY_EXECUTABLE) + " " + arguments + " <" +
                                    in.string() + " >" + out.string() + " 2>" + err.string();
        const int raw = std::system(command.c_str());
        CommandResult run;
        // std::system returns a wait status, not the exit code: on Linux an exit with 2 arrives as
        // 512, which WEXITSTATUS turns back into 2.
        run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        run.out = Read(out);
        run.err = Read(err);
        return run;
    }

    static std::string Read(const fs::path& path) {
        std::ifstream file(path, std::ios::binary);
        std::ostringstream text;
        // A missing or empty file inserts nothing and only sets the fail bit of text, so the
        // result is an empty string.
        text << file.rdbuf();
        return text.str();
    }

    std::string Db() const { return (folder_.Path() / "lib.db").string(); }

    test::TemporaryFolder folder_;
};

TEST_F(Cli, ManagesALibrary) {
    EXPECT_EQ(Ulklibrary("init " + Db()).status, 0);
    // An exact match, so a single permission bit for group or others fails the test.
    EXPECT_EQ(fs::status(Db()).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write); // it holds password hashes
    const CommandResult again = Ulklibrary("init " + Db());
    EXPECT_EQ(again.status, 1);
    EXPECT_NE(again.err.find("already exists"), std::string::npos) << again.err;

    const CommandResult imported =
        Ulklibrary("import " + Db() + " " + test::FixturePath("small-book").string());
    EXPECT_EQ(imported.status, 0) << imported.err;
    EXPECT_NE(imported.out.find("imported book 1: The Small Book"), std::string::npos);
    EXPECT_NE(imported.out.find("5 pages, 3 contents entries"), std::string::npos);
    EXPECT_NE(Ulklibrary("books " + Db()).out.find("1\t5 pages\t4 pictures\tThe Small Book"),
              std::string::npos);
    EXPECT_EQ(Ulklibrary("remove-book " + Db() + " 1").status, 0);
    EXPECT_NE(Ulklibrary("remove-book " + Db() + " 1").err.find("no book 1"), std::string::npos);
    EXPECT_NE(Ulklibrary("books " + Db()).out.find("no books"), std::string::npos);
}

TEST_F(Cli, ManagesUsersWithPasswordsFromStdin) {
    ASSERT_EQ(Ulklibrary("init " + Db()).status, 0);
    EXPECT_EQ(Ulklibrary("user add " + Db() + " alice", "first secret\n").status, 0);
    EXPECT_NE(Ulklibrary("user add " + Db() + " alice", "x\n").err.find("exists already"),
              std::string::npos);
    EXPECT_EQ(Ulklibrary("user passwd " + Db() + " alice", "second secret\n").status, 0);
    {
        // Opened in a block of its own so that the store is closed again before the next command
        // uses the same file.
        LibraryStore store(Db());
        const auto alice = store.FindUser("alice");
        ASSERT_TRUE(alice);
        // rfind from position 0 can match only at the start, which makes this a prefix test.
        EXPECT_EQ(alice->passwordHash.rfind("$argon2id$", 0), 0u); // never the password itself
    }
    // The quotes are for the shell, which would otherwise end the command at the ampersand and run
    // it in the background.
    EXPECT_NE(Ulklibrary("user add " + Db() + " 'a&b'", "x\n").err.find("\"&\""),
              std::string::npos);
    EXPECT_NE(Ulklibrary("user add " + Db() + " carol", "bad+password\n").err.find("\"+\""),
              std::string::npos);
    EXPECT_NE(Ulklibrary("user add " + Db() + " carol", "").err.find("no password"),
              std::string::npos);
    EXPECT_EQ(Ulklibrary("user remove " + Db() + " alice").status, 0);
    EXPECT_NE(Ulklibrary("user remove " + Db() + " alice").err.find("no user"), std::string::npos);
}

TEST_F(Cli, ExplainsItselfAndRefusesNonsense) {
    for (const char* command : {"init", "user", "import", "books", "remove-book", "serve"}) {
        const CommandResult help = Ulklibrary(std::string(command) + " --help");
        EXPECT_EQ(help.status, 0) << command;
        EXPECT_NE(help.out.find("usage: ulklibrary"), std::string::npos) << command;
    }
    EXPECT_EQ(Ulklibrary("--help").status, 0);
    // Status 2 is for a command line that makes no sense, such as an unknown command or a missing
    // database path; 1 is for a proper one that fails, like removing book 7 below.
    EXPECT_EQ(Ulklibrary("frobnicate").status, 2);
    EXPECT_EQ(Ulklibrary("books").status, 2);
    EXPECT_NE(Ulklibrary("books " + Db()).err.find("no library at"), std::string::npos);
    ASSERT_EQ(Ulklibrary("init " + Db()).status, 0);
    // Ulklibrary waits for the program to end, so this returns only because serve gives up on the
    // address instead of starting to listen.
    const CommandResult badListen = Ulklibrary("serve " + Db() + " --listen nowhere");
    EXPECT_EQ(badListen.status, 2);
    EXPECT_NE(badListen.err.find("ADDR:PORT"), std::string::npos);
    EXPECT_EQ(Ulklibrary("remove-book " + Db() + " 7").status, 1);
    EXPECT_NE(Ulklibrary("import " + Db() + " " + folder_.Path().string()).err.find("book.txt"),
              std::string::npos);
}

} // namespace
} // namespace ulklibrary
