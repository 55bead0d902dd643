// The ulklibrary command line, run as the user runs it.
#include "server/cli/TerminalText.h"
#include "tests/server/support/StoreParameter.h"
#include "tests/server/support/TestLibrary.h"

#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/wait.h>

namespace ulklibrary {
namespace {

namespace fs = std::filesystem;

// Exit code and the complete text of both output streams of one run. The tests expect 0 for
// success, 1 for a command that was understood but failed, and 2 for wrong usage; -1 matches none
// of them.
struct CommandResult {
    int status = -1;
    std::string out;
    std::string err;
};

// googletest builds a new fixture object for each test, so no library exists at Db() until the
// test runs init itself. Within one test the commands share that file, so each step builds on what
// the earlier ones left.
class Cli : public testing::Test {
protected:
    // Runs ulklibrary with arguments (already shell-safe: the tests' own
    // temporary paths and words), stdin from a file holding input.
    CommandResult Ulklibrary(const std::string& arguments, const std::string& input = "") {
        // The same three files serve every call in a test. That works because the output is copied
        // into the result before the next call overwrites them.
        const fs::path in = folder_.Path() / "stdin.txt";
        const fs::path out = folder_.Path() / "stdout.txt";
        const fs::path err = folder_.Path() / "stderr.txt";
        // The unnamed stream closes at the end of this statement, so the input is fully written
        // before the shell opens the file. An empty input still creates the file, which gives the
        // command an immediate end of input.
        std::ofstream(in, std::ios::binary) << input;
        // One string goes through the shell, which does the redirections. The paths stand
        // unquoted, so neither they nor the executable's path may hold blanks or shell characters.
        const std::string command = std::string(ULKLIBRARY_EXECUTABLE) + " " + arguments + " <" +
                                    in.string() + " >" + out.string() + " 2>" + err.string();
        const int raw = std::system(command.c_str());
        CommandResult run;
        // std::system gives a wait status, not an exit code: on Linux an exit with 1 arrives as
        // 256 and WEXITSTATUS turns it back into 1.
        run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        run.out = Read(out);
        run.err = Read(err);
        return run;
    }

    // Copies the bytes unchanged, so tests can look for control characters and exact UTF-8
    // sequences. An empty or unreadable file gives an empty string.
    static std::string Read(const fs::path& path) {
        std::ifstream file(path, std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        return text.str();
    }

    std::string Db() const { return (folder_.Path() / "lib.db").string(); }

    test::TemporaryFolder folder_;
};

TEST_F(Cli, ManagesALibrary) {
    EXPECT_EQ(Ulklibrary("init " + Db()).status, 0);
    // Masking with all nine permission bits makes this an exact match with mode 0600: one extra
    // bit for group or others fails it.
    EXPECT_EQ(fs::status(Db()).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write); // it holds password hashes
    // A second init has to stop at the existing file instead of replacing it.
    const CommandResult again = Ulklibrary("init " + Db());
    EXPECT_EQ(again.status, 1);
    EXPECT_NE(again.err.find("already exists"), std::string::npos) << again.err;

    // The first book of a new library gets number 1, which the removal below relies on.
    const CommandResult imported =
        Ulklibrary("import " + Db() + " " + test::FixturePath("small-book").string());
    EXPECT_EQ(imported.status, 0) << imported.err;
    EXPECT_NE(imported.out.find("imported book 1: The Small Book"), std::string::npos);
    EXPECT_NE(imported.out.find("5 pages, 3 contents entries"), std::string::npos);
    EXPECT_NE(Ulklibrary("books " + Db()).out.find("1\t5 pages\t4 pictures\tThe Small Book"),
              std::string::npos);
    EXPECT_EQ(Ulklibrary("remove-book " + Db() + " 1").status, 0);
    // The same command again now fails, which shows that the first removal really took the book
    // out.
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
        // Opens the store directly to see the hash. The block ends the test's own use of the
        // database before the next command works on it.
        LibraryStore store(Db());
        const auto alice = store.FindUser("alice");
        ASSERT_TRUE(alice);
        // Searching backwards from position 0 can match only at the very start, so this is a
        // prefix test: 0 when the hash begins with the text, npos otherwise.
        EXPECT_EQ(alice->passwordHash.rfind("$argon2id$", 0), 0u); // never the password itself
    }
    // The single quotes are for the shell, which would otherwise take the & as its background
    // operator and cut the command in two.
    EXPECT_NE(Ulklibrary("user add " + Db() + " 'a&b'", "x\n").err.find("\"&\""),
              std::string::npos);
    EXPECT_NE(Ulklibrary("user add " + Db() + " carol", "bad+password\n").err.find("\"+\""),
              std::string::npos);
    // Both attempts use the name carol: the one above was refused, so this one gets past the check
    // for existing names and fails for the empty input alone.
    EXPECT_NE(Ulklibrary("user add " + Db() + " carol", "").err.find("no password"),
              std::string::npos);
    EXPECT_EQ(Ulklibrary("user remove " + Db() + " alice").status, 0);
    EXPECT_NE(Ulklibrary("user remove " + Db() + " alice").err.find("no user"), std::string::npos);
}

struct NameClash {
    const char* label;
    // Carries its own single quotes where a blank has to survive the shell's word splitting.
    const char* quotedName; // as the shell gets it
    const char* message;    // part of the complaint
};

// googletest finds this by argument type and uses it to describe the parameter in its messages;
// otherwise it would dump the bytes of the struct.
void PrintTo(const NameClash& clash, std::ostream* out) {
    *out << clash.label;
}

class CliUserNames : public Cli, public testing::WithParamInterface<NameClash> {};

// A second account that looks like the first would let one person's
// highlights and notes land in an account they did not mean to use.
TEST_P(CliUserNames, RefusesANameThatOnlyLooksNew) {
    ASSERT_EQ(Ulklibrary("init " + Db()).status, 0);
    ASSERT_EQ(Ulklibrary("user add " + Db() + " bob", "bob secret\n").status, 0);
    // The string is a copy, so it outlives the temporary store. The ASSERT above has made sure
    // that bob was added before the result is dereferenced.
    const std::string bobHash = LibraryStore(Db()).FindUser("bob")->passwordHash;

    const CommandResult added =
        Ulklibrary("user add " + Db() + " " + GetParam().quotedName, "other secret\n");
    EXPECT_EQ(added.status, 1);
    EXPECT_NE(added.err.find(GetParam().message), std::string::npos) << added.err;

    // An error message alone would not prove that nothing was written. The name list shows that no
    // second account appeared, and the unchanged hash that "other secret" did not replace bob's
    // password.
    LibraryStore store(Db());
    EXPECT_EQ(store.UserNames(), std::vector<std::string>{"bob"});
    EXPECT_EQ(store.FindUser("bob")->passwordHash, bobHash);
}

// The first two rows clash by letter case, and the complaint names the stored spelling "bob", not
// the typed one. The carol row has no similar account, so it shows that an outer blank is refused
// by itself. Labels become part of the test names, so they must be unique and hold only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, CliUserNames,
    testing::Values(NameClash{"Capitalised", "Bob", "\"bob\" exists already"},
                    NameClash{"AllCapitals", "BOB", "\"bob\" exists already"},
                    NameClash{"TrailingBlank", "'bob '", "begins or ends with a blank"},
                    NameClash{"LeadingBlank", "' bob'", "begins or ends with a blank"},
                    NameClash{"LeadingBlankOnANewName", "' carol'", "begins or ends with a blank"}),
    [](const testing::TestParamInfo<NameClash>& info) { return std::string(info.param.label); });

TEST_F(Cli, KeepsBlanksInsideANameAndLetterCaseAtLogin) {
    ASSERT_EQ(Ulklibrary("init " + Db()).status, 0);
    EXPECT_EQ(Ulklibrary("user add " + Db() + " 'Bob Smith'", "secret\n").status, 0);
    EXPECT_EQ(Ulklibrary("user add " + Db() + " bobby", "secret\n").status, 0);
    // Names are matched as typed at login: "bob smith" is no one.
    LibraryStore store(Db());
    EXPECT_TRUE(store.FindUser("Bob Smith"));
    EXPECT_FALSE(store.FindUser("bob smith"));
    // Changing a password needs the exact spelling too, but the error points to the account that
    // differs only in letter case.
    const CommandResult passwd = Ulklibrary("user passwd " + Db() + " 'bob smith'", "x\n");
    EXPECT_EQ(passwd.status, 1);
    EXPECT_NE(passwd.err.find("no user \"bob smith\" (there is \"Bob Smith\")"), std::string::npos)
        << passwd.err;
}

TEST_F(Cli, ImportOfAPageLinkedOutsideTheFolderChangesNothing) {
    ASSERT_EQ(Ulklibrary("init " + Db()).status, 0);
    const fs::path book = folder_.Path() / "book";
    // The book is copied first because the test changes it and other tests read the same fixture.
    fs::copy(test::FixturePath("small-book"), book, fs::copy_options::recursive);
    // The page has to go first, since create_symlink fails when the path already exists. The
    // link's target is a file that normally exists and can be read, so the refusal comes from the
    // link and not from a failed open.
    fs::remove(book / "pages/1.ulkp");
    fs::create_symlink("/etc/passwd", book / "pages/1.ulkp");
    const CommandResult imported = Ulklibrary("import " + Db() + " " + book.string());
    EXPECT_EQ(imported.status, 1);
    EXPECT_NE(imported.err.find("pages/1.ulkp: is a symbolic link"), std::string::npos)
        << imported.err;
    // The other pages were intact, so an empty list shows that a failed import leaves no partial
    // book behind.
    EXPECT_NE(Ulklibrary("books " + Db()).out.find("no books"), std::string::npos);
}

// What a book or a user wrote reaches the terminal of whoever runs the
// command only as text: no control character of it is printed as it is.
struct HostileOutput {
    const char* name;
    // Changes a copy of the small book (or leaves it) and gives the command.
    std::function<std::string(const fs::path& book, const std::string& db)> prepare;
    const char* shown; // what the output holds in place of the control characters
};
void PrintTo(const HostileOutput& row, std::ostream* out) {
    *out << row.name;
}

class CliOutput : public Cli, public testing::WithParamInterface<HostileOutput> {};

TEST_P(CliOutput, WritesNoControlCharacterFromABookOrAUser) {
    ASSERT_EQ(Ulklibrary("init " + Db()).status, 0);
    const fs::path book = folder_.Path() / "book";
    fs::copy(test::FixturePath("small-book"), book, fs::copy_options::recursive);
    const CommandResult run = Ulklibrary(GetParam().prepare(book, Db()));
    // Newline and tab pass as layout. The cast matters where char is signed: a UTF-8 byte such as
    // 0xC3 would be negative there and count as below 0x20.
    for (const std::string* text : {&run.out, &run.err})
        for (const char c : *text)
            EXPECT_TRUE(c == '\n' || c == '\t' ||
                        (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F))
                << "byte " << static_cast<int>(static_cast<unsigned char>(c)) << " in " << *text;
    // Finding the escaped form shows that the text was printed and made visible, not just dropped.
    // Both streams are searched because the rows differ in where their message goes.
    EXPECT_NE((run.out + run.err).find(GetParam().shown), std::string::npos) << run.out << run.err;
}

INSTANTIATE_TEST_SUITE_P(
    Table, CliOutput,
    testing::Values(HostileOutput{"AWarningNamingAnUnknownKey",
                                  [](const fs::path& book, const std::string& db) {
                                      // Appends to the fixture's description, so the unknown key
                                      // is the only change. ESC ] 0 ; up to BEL is the sequence
                                      // with which terminals set the window title.
                                      std::ofstream(book / "book.txt", std::ios::app)
                                          << "Colo\x1b]0;owned\x07ur: red\n";
                                      return "import " + db + " " + book.string();
                                  },
                                  "Colo\\x1B]0;owned\\x07ur"},
                    HostileOutput{"AnErrorNamingAPageFile",
                                  [](const fs::path& book, const std::string& db) {
                                      // ESC [2J clears a terminal's screen; here it sits in a file
                                      // name, which reaches the output through the error message.
                                      std::ofstream(book / "pages" / "x\x1b[2J.ulkp") << "<P>x";
                                      return "import " + db + " " + book.string();
                                  },
                                  "x\\x1B[2J.ulkp"},
                    HostileOutput{"AnUnknownCommand",
                                  [](const fs::path&, const std::string&) {
                                      // The shell's printf turns \033 into a real ESC byte, and
                                      // the double quotes keep the result one argument, which the
                                      // program then takes as its command name.
                                      return std::string("\"$(printf '\\033[2Jrm')\"");
                                  },
                                  "\\x1B[2Jrm"}),
    [](const auto& info) { return std::string(info.param.name); });

// Book text is UTF-8 now: a book folder that says so imports its letters
// as written and the summary and the book list print them, while a
// Windows-1252 folder's letters arrive converted; what could disguise a line
// (a control, a bidirectional override) still shows as an escape.
TEST_F(Cli, PrintsTitlesInUtf8AndEscapesWhatCouldDisguiseALine) {
    ASSERT_EQ(Ulklibrary("init " + Db()).status, 0);
    // Writes the smallest book these tests import, a description and one page, and returns the
    // import arguments without running them.
    const auto book = [&](const std::string& name, const std::string& description) {
        const fs::path folder = folder_.Path() / name;
        fs::create_directories(folder / "pages");
        std::ofstream(folder / "book.txt", std::ios::binary) << description;
        std::ofstream(folder / "pages" / "0.ulkp", std::ios::binary) << "<P>x";
        return "import " + Db() + " " + folder.string();
    };
    const std::string russian = "\xD0\x9A\xD0\xBD\xD0\xB8\xD0\xB3\xD0\xB0 \xE6\x97\xA5";
    const CommandResult utf8 =
        Ulklibrary(book("utf8", "Charset: utf-8\nTitle: " + russian + " \xE2\x80\xAEgpj.exe\n"));
    EXPECT_EQ(utf8.status, 0) << utf8.err;
    EXPECT_NE(utf8.out.find("imported book 1: " + russian + " \\u202Egpj.exe\n"), std::string::npos)
        << utf8.out;
    // Without a Charset line the bytes count as Windows-1252: E9 becomes U+00E9, stored as C3 A9,
    // and 80 becomes the euro sign, E2 82 AC.
    const CommandResult latin = Ulklibrary(book("latin", "Title: Caf\xE9 \x80\n"));
    EXPECT_EQ(latin.status, 0) << latin.err;
    const std::string books = Ulklibrary("books " + Db()).out;
    EXPECT_NE(books.find("\t" + russian + " \\u202Egpj.exe\n"), std::string::npos) << books;
    EXPECT_NE(books.find("\tCaf\xC3\xA9 \xE2\x82\xAC\n"), std::string::npos) << books;

    // In UTF-8 the byte E9 opens a three-byte sequence, but a newline follows. The title is on the
    // second line, hence the 2 in the message.
    const CommandResult malformed = Ulklibrary(book("bad", "Charset: utf-8\nTitle: Caf\xE9\n"));
    EXPECT_EQ(malformed.status, 1);
    EXPECT_NE(malformed.err.find("book.txt:2: not UTF-8 text"), std::string::npos) << malformed.err;
}

TEST_F(Cli, ExplainsItselfAndRefusesNonsense) {
    for (const char* command : {"init", "user", "import", "books", "remove-book", "serve"}) {
        const CommandResult help = Ulklibrary(std::string(command) + " --help");
        EXPECT_EQ(help.status, 0) << command;
        EXPECT_NE(help.out.find("usage: ulklibrary"), std::string::npos) << command;
    }
    EXPECT_EQ(Ulklibrary("--help").status, 0);
    EXPECT_EQ(Ulklibrary("frobnicate").status, 2);
    EXPECT_EQ(Ulklibrary("books").status, 2);
    // Has to run before the init below, while there is still no file at this path.
    EXPECT_NE(Ulklibrary("books " + Db()).err.find("no library at"), std::string::npos);
    ASSERT_EQ(Ulklibrary("init " + Db()).status, 0);
    // The bad address must be refused before serving starts, because std::system waits for the
    // command to end.
    const CommandResult badListen = Ulklibrary("serve " + Db() + " --listen nowhere");
    EXPECT_EQ(badListen.status, 2);
    EXPECT_NE(badListen.err.find("ADDR:PORT"), std::string::npos);
    EXPECT_EQ(Ulklibrary("remove-book " + Db() + " 7").status, 1);
    // The folder exists but holds only the library and the stream files, so the complaint is about
    // the missing description.
    EXPECT_NE(Ulklibrary("import " + Db() + " " + folder_.Path().string()).err.find("book.txt"),
              std::string::npos);
}

class CliStore : public Cli, public testing::WithParamInterface<test::StoreKind> {};

TEST_P(CliStore, TakesTheLibraryAsStoreAnywhereAmongItsArguments) {
    // A kind of store that cannot be used here skips the test with its reason instead of failing
    // it.
    if (const std::string missing = test::StoreSkipReason(GetParam()); !missing.empty())
        GTEST_SKIP() << missing;
    const StoreLocation location = test::NewStoreLocation(GetParam(), folder_.Path());
    // The connection text is quoted so that the shell passes it on as one word.
    const std::string library =
        location.IsPostgres() ? "'" + location.Connection() + "'" : location.File().string();
    struct Row {
        const char* name;
        std::string arguments;
        std::string input;
        int status;
        const char* output; // in stdout, or stderr when status is not 0
    };
    const std::string store = "--store " + library;
    const std::string book = test::FixturePath("small-book").string();
    // The rows run in this order against one library and depend on it: alice must exist before her
    // password changes and her notes are exported, and the book must be imported before it is
    // listed and removed. The usage errors give 2, while the unreachable database gives 1 because
    // its arguments are well formed.
    const std::vector<Row> rows{
        {"init", "init " + store, "", 0, "created library"},
        {"init again", "init " + store, "", 1, location.IsPostgres() ? "holds tables" : "exists"},
        {"user add, store last", "user add alice " + store, "secret\n", 0, "added user alice"},
        {"user passwd, store first", "user " + store + " passwd alice", "other\n", 0,
         "changed the password"},
        {"import", "import " + book + " " + store, "", 0, "imported book 1"},
        {"books", "books " + store, "", 0, "The Small Book"},
        {"export", "export alice " + store + " --format json", "", 0, "AnnotationCollection"},
        {"remove-book", "remove-book " + store + " 1", "", 0, "removed book 1"},
        {"store without a value", "books --store", "", 2, "--store wants"},
        {"store twice", "books " + store + " " + store, "", 2, "given twice"},
        {"store beside a file", "books " + library + " " + store, "", 2, "usage"},
        {"a database without a password file", "books --store postgresql://127.0.0.1:1/none", "", 1,
         "127.0.0.1"},
    };
    for (const Row& row : rows) {
        // Adds the row's name to each failure message, since all rows share the same two checks.
        SCOPED_TRACE(row.name);
        const CommandResult run = Ulklibrary(row.arguments, row.input);
        EXPECT_EQ(run.status, row.status) << run.err;
        EXPECT_NE((row.status == 0 ? run.out : run.err).find(row.output), std::string::npos)
            << run.out << run.err;
    }
}

INSTANTIATE_TEST_SUITE_P(Both, CliStore, test::BothStores(), test::StoreParamName);

struct TerminalCase {
    const char* name;
    std::string text;
    std::string shown;
};

// Calls TerminalText directly, without a process or a library, so single characters can be checked
// exactly.
class TerminalTextTest : public testing::TestWithParam<TerminalCase> {};

TEST_P(TerminalTextTest, LetsLettersThroughAndEscapesTheRest) {
    EXPECT_EQ(TerminalText(GetParam().text), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Table, TerminalTextTest,
    testing::Values(TerminalCase{"LettersOfEveryScript", "Caf\xC3\xA9 \xD0\x96 \xE6\x97\xA5\tx",
                                 "Caf\xC3\xA9 \xD0\x96 \xE6\x97\xA5\tx"},
                    TerminalCase{"Controls", "a\x1B[2J\x07\x7F\n", "a\\x1B[2J\\x07\\x7F\\x0A"},
                    TerminalCase{"C1Controls", "a\xC2\x85\xC2\x9B", "a\\u0085\\u009B"},
                    TerminalCase{"BidirectionalOverridesAndIsolates",
                                 "\xE2\x80\xAA\xE2\x80\xAE\xE2\x81\xA6\xE2\x81\xA9\xE2\x80\x8F",
                                 "\\u202A\\u202E\\u2066\\u2069\xE2\x80\x8F"},
                    TerminalCase{"LineAndParagraphSeparators",
                                 "a\xE2\x80\xA8"
                                 "b\xE2\x80\xA9",
                                 "a\\u2028b\\u2029"},
                    TerminalCase{"MalformedBytes", "Caf\xE9 \xC3", "Caf\\xE9 \\xC3"}),
    [](const testing::TestParamInfo<TerminalCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace ulklibrary
