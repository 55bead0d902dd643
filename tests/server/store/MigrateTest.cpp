// ulklibrary migrate: a library file copied into a new, empty library (a
// PostgreSQL database or another file) and checked there.
#include "server/annotations/AnnotationExport.h"
#include "server/books/BookFolderReader.h"
#include "server/store/Database.h"
#include "server/store/LibraryMigration.h"
#include "server/store/LibraryTable.h"
#include "server/store/StoreLocation.h"
#include "server/store/StoredBitmaps.h"
#include "tests/server/support/OlderSchema.h"
#include "tests/server/support/ServerProcess.h"
#include "tests/server/support/StoreParameter.h"
#include "tests/server/support/TestHttpClient.h"
#include "tests/server/support/TestLibrary.h"
#include "tests/support/PostgresServer.h"

#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>

extern char** environ;

namespace ulklibrary {
namespace {

namespace fs = std::filesystem;
using test::TemporaryFolder;

struct CommandResult {
    int status = -1;
    std::string out;
    std::string err;
};

std::string ReadFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

// Runs ulklibrary with arguments and nothing on stdin; its output goes
// through files in folder.
// TMPDIR is folder/tmp, so that a test can see what is left there.
CommandResult Ulklibrary(const std::vector<std::string>& arguments, const fs::path& folder) {
    fs::create_directories(folder / "tmp");
    const std::string out = (folder / "stdout.txt").string();
    const std::string err = (folder / "stderr.txt").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<std::string> words{ULKLIBRARY_EXECUTABLE};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    std::vector<std::string> variables{"TMPDIR=" + (folder / "tmp").string()};
    for (char** variable = environ; *variable; ++variable)
        if (std::string_view(*variable).rfind("TMPDIR=", 0) != 0)
            variables.emplace_back(*variable);
    std::vector<char*> environment;
    for (std::string& variable : variables)
        environment.push_back(variable.data());
    environment.push_back(nullptr);
    pid_t child = -1;
    const int spawned =
        posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environment.data());
    posix_spawn_file_actions_destroy(&actions);
    CommandResult result;
    if (spawned != 0)
        return result;
    int status = 0;
    waitpid(child, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = ReadFile(out);
    result.err = ReadFile(err);
    return result;
}

std::string EveryByte() {
    std::string bytes;
    for (int byte = 0; byte < 256; ++byte)
        bytes.push_back(static_cast<char>(byte));
    return bytes;
}

// Where a database hands over whole results, the copy and the check read a
// table in batches of a few hundred rows at most; these many rows of each
// kind make them take several.
constexpr int kManyPages = 250;
constexpr int kManyIndexRows = 2100;
constexpr int kManyPictures = 40;
constexpr int kManyUnplaced = 600;

// A book of the records' edge cases: bytes 0x00 to 0xFF in its text, empty
// blobs wherever a record may have one; and many rows of every kind.
BookData EdgeCaseBook(const std::string& title) {
    BookData book;
    book.title = title;
    book.author = "";
    book.pages = {"<P>A quick start, caf\xE9 au lait.", EveryByte(), ""};
    book.hasContents = true;
    book.contents = {{1, 0, 0, "Start"}, {2, 1, 1, ""}};
    book.index = {{"quick", 0, "", ""}, {"Quick", 1, "Start", EveryByte()}};
    book.pictures = {{1, 1, "", "DIB", 2, 2, 4, 4, "", EveryByte()},
                     {1, 2, "A caption", "DIB", 1, 1, 1, 1, "s", "l"}};
    while (book.pages.size() < kManyPages)
        book.pages.push_back("<P>Page " + std::to_string(book.pages.size()) + ", quick.");
    const char* const words[] = {"page", "quick", "start"};
    for (int row = 0; row < kManyIndexRows; ++row)
        book.index.push_back({words[row % 3], row % kManyPages, "", "context"});
    for (int number = 1; number <= kManyPictures; ++number)
        book.pictures.push_back({2, number, "", "DIB", 1, 1, 1, 1, "s", std::to_string(number)});
    return book;
}

// Users alice ("alice secret", id 1) and bob ("bob secret", id 2); carol,
// id 3, came and went. Book 1 is the small fixture book, book 2 an edge-case
// book replaced by a new edition that kept many annotations aside, book 3 was
// removed. alice has highlights on two pages and a note of 64 KiB.
void MakeSourceLibrary(const fs::path& path) {
    LibraryStore::Create(path);
    LibraryStore store(path);
    std::vector<std::string> notes;
    const int small = store.AddBook(ReadBookFolder(test::FixturePath("small-book"), notes));
    const int edges = store.AddBook(EdgeCaseBook("Edges \x93quoted\x94"));
    store.RemoveBook(store.AddBook(EdgeCaseBook("Removed")));
    store.AddUser("alice", HashPassword("alice secret"));
    store.AddUser("bob", HashPassword("bob secret"));
    store.AddUser("carol", HashPassword("carol secret"));
    store.RemoveUser("carol");
    const std::int64_t alice = store.FindUser("alice")->id;
    const std::int64_t bob = store.FindUser("bob")->id;
    store.SetHighlights(alice, small, 0, "4,9,quick@@");
    store.SetHighlights(alice, small, 2, "0,3,The@@10,14,fox-@@");
    std::string longNote;
    while (longNote.size() < 64 * 1024)
        longNote += EveryByte();
    store.StoreNote(alice, small, 1, 1, longNote);
    store.SetHighlights(bob, edges, 0, "2,7,quick@@");
    store.ReplaceBook(edges, EdgeCaseBook("Edges, second edition"), [&](Database&) {
        EditionMoves moves;
        moves.highlights = {{bob, 0, "2,7,quick@@"}};
        moves.notes = {{bob, 1, 2, ""}};
        moves.unplaced = {{alice, true, 1, 1, 0, 0, "a note", "A caption"},
                          {bob, false, 1, 0, 3, 8, std::string("n\0l", 3), ""}};
        while (moves.unplaced.size() < kManyUnplaced)
            moves.unplaced.push_back({bob, false, 3, 0, 0, 5, "quick", ""});
        return moves;
    });
}

// The library MakeSourceLibrary makes, made once: argon2 hashing is slow on
// purpose.
const fs::path& SourceTemplate() {
    static TemporaryFolder folder;
    static const fs::path path = [] {
        const fs::path library = folder.Path() / "template.db";
        MakeSourceLibrary(library);
        return library;
    }();
    return path;
}

fs::path CopyOfSource(const fs::path& folder) {
    const fs::path path = folder / "library.db";
    fs::copy_file(SourceTemplate(), path);
    return path;
}

void Execute(const StoreLocation& library, const std::string& sql) {
    Database::Open(library, Database::OpenMode::MustExist)->Execute(sql);
}

// Everything a library answers through the store, in one text: two libraries
// that answer alike give the same text.
std::string Everything(const StoreLocation& location) {
    LibraryStore store(location);
    std::ostringstream text;
    const std::vector<std::string> users = store.UserNames();
    for (const std::string& name : users) {
        const auto user = store.FindUser(name);
        text << "user " << name << " " << user->id << " " << user->passwordHash << "\n";
    }
    for (const BookSummary& book : store.Books()) {
        text << "book " << book.id << " " << book.title << "|" << book.author << " "
             << book.pageCount << " " << book.pictureCount << " edition " << *store.Edition(book.id)
             << "\n";
        if (const auto contents = store.Contents(book.id))
            for (const ContentsEntry& entry : *contents)
                text << "contents " << entry.id << " " << entry.parentId << " " << entry.page << " "
                     << entry.title << "\n";
        for (const std::string needle : {"qui", "CAF\xC3\x89", "the", "fox"}) {
            text << "find " << needle << ":";
            for (const int page : store.CandidatePages(book.id, needle))
                text << " " << page;
            text << "\n";
        }
        for (const std::string key : {"quick", "dog", "sleeps"})
            for (const IndexRow& row : store.IndexRows(book.id, key, 100))
                text << "index " << row.word << " " << row.page << " " << row.chapter << " "
                     << row.context << "\n";
        for (int page = 0; page < book.pageCount; ++page) {
            text << "page " << page << " " << *store.PageMarkup(book.id, page) << "|"
                 << *store.PageVisibleText(book.id, page) << "\n";
            for (const auto& header : store.PictureHeaders(book.id, page)) {
                const PictureRecord& picture = header.picture;
                text << "picture " << picture.number << " " << picture.caption << " "
                     << picture.type << " " << picture.smallWidth << "x" << picture.smallHeight
                     << " " << *store.PictureBitmap(book.id, page, picture.number, false) << " "
                     << *store.PictureBitmap(book.id, page, picture.number, true) << "\n";
            }
            for (const std::string& name : users) {
                const std::int64_t user = store.FindUser(name)->id;
                text << "highlights " << name << " " << store.Highlights(user, book.id, page)
                     << "\n";
                for (const int number : store.NotedPictures(user, book.id, page))
                    text << "note " << name << " " << number << " "
                         << *store.Note(user, book.id, page, number) << "\n";
            }
        }
    }
    for (const std::string& name : users)
        text << AnnotationsJson(CollectAnnotations(store, location, name, std::nullopt));
    return text.str();
}

// The copy goes into a new library file, or a new PostgreSQL database.
class MigrateTo : public testing::TestWithParam<test::StoreKind> {
protected:
    void SetUp() override {
        if (const std::string reason = test::StoreSkipReason(GetParam()); !reason.empty())
            GTEST_SKIP() << reason;
        if (GetParam() == test::StoreKind::Postgres) {
            target_ = PostgresServer::Shared()->CreateDatabase();
        } else {
            target_ = (folder_.Path() / "copy.db").string();
        }
        source_ = CopyOfSource(folder_.Path());
        const CommandResult made = Run({"init", "--store", target_});
        ASSERT_EQ(made.status, 0) << made.err;
    }

    CommandResult Run(const std::vector<std::string>& arguments) {
        return Ulklibrary(arguments, folder_.Path());
    }
    CommandResult Migrate() { return Run({"migrate", source_.string(), "--store", target_}); }
    StoreLocation Target() const { return StoreLocation::Parse(target_); }

    TemporaryFolder folder_;
    fs::path source_;
    std::string target_;
};

TEST_P(MigrateTo, CopiesEveryRecordAndChecksTheCopy) {
    const std::string before = ReadFile(source_);
    const CommandResult migrated = Migrate();
    ASSERT_EQ(migrated.status, 0) << migrated.err;
    EXPECT_NE(migrated.out.find("copied 2 books, 2 users, 3 pages of highlights, 2 notes, 600 "
                                "annotations kept aside by a new edition (the books' 255 pages, "),
              std::string::npos)
        << migrated.out;
    EXPECT_NE(migrated.out.find("; the copy checks\n"), std::string::npos) << migrated.out;
    EXPECT_EQ(ReadFile(source_), before);
    const std::string copied = Everything(Target());
    EXPECT_EQ(copied, Everything(source_));
    EXPECT_NE(copied.find("picture 1  DIB 2x2"), std::string::npos); // the empty caption

    // Numbers go on after the highest ever given, not the highest left.
    LibraryStore store(Target());
    EXPECT_EQ(store.AddBook(EdgeCaseBook("New")), 4);
    ASSERT_TRUE(store.AddUser("dave", "hash"));
    EXPECT_EQ(store.FindUser("dave")->id, 4);
}

TEST_P(MigrateTo, ServesTheSameAnswersAsTheLibrary) {
    // Served while it is copied: migrate reads beside a server's connections.
    test::ServerProcess original(source_);
    ASSERT_EQ(Migrate().status, 0);
    test::ServerProcess copy(test::ServerProcess::Store{target_}, {});
    const std::string alice = "UserName=alice&Password=alice+secret";
    const std::string bob = "UserName=bob&Password=bob+secret";
    for (const std::string& request : std::vector<std::string>{
             "Connect?" + alice,
             "GetContents?Book=1",
             "GetPage?Book=1&Page=3",
             "GetPage?Book=2&Page=1",
             "Find?Book=1&Range=0&Case=0&Word=0&Page=1&Text=quick",
             "Find?Book=2&Range=0&Case=0&Word=0&Page=1&Text=CAF%C9",
             "GetIndexWord?Book=1&Text=SLEEPS",
             "GetHighlightedText?" + alice + "&Book=1&Page=2",
             "GetHighlightedText?" + bob + "&Book=2&Page=0",
             "GetNote?" + alice + "&Book=1&Page=1&Index=1",
             "GetPictureHeaders?" + alice + "&Book=1&Page=1",
             "GetLargePicture?Book=1&Page=1&Index=1",
             "GetPage?Book=3&Page=0",
         }) {
        const std::string target = "/ULKLibrary.dll?" + request;
        const test::HttpAnswer expected = test::Send(original.Port(), "GET", target);
        const test::HttpAnswer answer = test::Send(copy.Port(), "GET", target);
        EXPECT_EQ(answer.status, expected.status) << request;
        EXPECT_EQ(answer.body, expected.body) << request;
    }
}

TEST_P(MigrateTo, RefusesATargetThatIsNotEmptyAndLeavesItAsItWas) {
    {
        LibraryStore store(Target());
        ASSERT_TRUE(store.AddUser("zed", "a hash"));
    }
    const CommandResult migrated = Migrate();
    EXPECT_EQ(migrated.status, 1);
    EXPECT_NE(migrated.err.find("is not empty (it holds 1 row of users)"), std::string::npos)
        << migrated.err;
    LibraryStore store(Target());
    EXPECT_EQ(store.UserNames(), std::vector<std::string>{"zed"});
    EXPECT_TRUE(store.Books().empty());
}

TEST_P(MigrateTo, AFailureHalfwayLeavesTheTargetEmpty) {
    // A note of a user who is not there: the copy meets it after the books
    // and users went in, and the target's foreign key refuses it.
    Execute(source_, "PRAGMA foreign_keys=OFF; INSERT INTO notes VALUES(99, 1, 0, 1, x'00')");
    const CommandResult migrated = Migrate();
    EXPECT_EQ(migrated.status, 1);
    EXPECT_NE(migrated.err.find("ulklibrary migrate: "), std::string::npos) << migrated.err;
    LibraryStore store(Target());
    EXPECT_TRUE(store.Books().empty());
    EXPECT_TRUE(store.UserNames().empty());
    EXPECT_EQ(store.AddBook(EdgeCaseBook("First")), 1);
}

// A column or table the schema gains must be copied too, or said not to be.
TEST_P(MigrateTo, KnowsEveryTableAndColumnOfANewLibrary) {
    const auto database = Database::Open(Target(), Database::OpenMode::MustExist);
    const bool postgres = database->Dialect() == SqlDialect::Postgres;
    auto names = [&](const std::string& sql, const std::string& table) {
        auto query = database->Prepare(sql);
        if (!table.empty())
            query->BindText(1, table);
        std::set<std::string> found;
        while (query->Step())
            found.insert(query->Bytes(0));
        return found;
    };
    // Kept by the database for itself, or nothing a library needs moved.
    std::set<std::string> tables =
        postgres ? std::set<std::string>{"schema_version"}
                 : std::set<std::string>{"sqlite_sequence",     "page_search_config",
                                         "page_search_content", "page_search_data",
                                         "page_search_docsize", "page_search_idx"};
    std::vector<LibraryTable> described = LibraryTable::Copied();
    described.push_back(LibraryTable::PageSearch());
    for (const LibraryTable& table : described) {
        tables.insert(table.name);
        std::set<std::string> columns;
        for (const TableColumn& column : table.columns)
            columns.insert(column.NameIn(database->Dialect()));
        if (postgres && table.keyColumns == 0)
            columns.insert("id"); // the order they were stored in
        EXPECT_EQ(names(postgres ? "SELECT column_name::text FROM information_schema.columns "
                                   "WHERE table_schema = current_schema() AND table_name = ?"
                                 : "SELECT name FROM pragma_table_info(?)",
                        table.name),
                  columns)
            << table.name;
    }
    EXPECT_EQ(names(postgres ? "SELECT tablename::text FROM pg_tables "
                               "WHERE schemaname = current_schema()"
                             : "SELECT name FROM sqlite_master WHERE type = 'table'",
                    ""),
              tables);
}

INSTANTIATE_TEST_SUITE_P(Stores, MigrateTo, test::BothStores(), test::StoreParamName);

// Command lines migrate refuses, changing nothing.
struct RefusalCase {
    const char* name;
    // Makes the source and target in folder and gives migrate's arguments.
    std::function<std::vector<std::string>(const fs::path& folder)> arguments;
    int status;
    std::string message;
};

void PrintTo(const RefusalCase& c, std::ostream* out) {
    *out << c.name;
}

std::string NewTarget(const fs::path& folder) {
    const std::string path = (folder / "copy.db").string();
    LibraryStore::Create(path);
    return path;
}

// The source library changed by sql on a connection of its own.
std::vector<std::string> ChangedSource(const fs::path& folder, const std::string& sql) {
    const fs::path source = CopyOfSource(folder);
    Execute(source, sql);
    return {source.string(), "--store", NewTarget(folder)};
}

class MigrateRefuses : public testing::TestWithParam<RefusalCase> {};

TEST_P(MigrateRefuses, AndChangesNothing) {
    const RefusalCase& c = GetParam();
    TemporaryFolder folder;
    std::vector<std::string> arguments = c.arguments(folder.Path());
    const fs::path source = arguments[0];
    const std::string before = ReadFile(source);
    arguments.insert(arguments.begin(), "migrate");
    const CommandResult migrated = Ulklibrary(arguments, folder.Path());
    EXPECT_EQ(migrated.status, c.status);
    EXPECT_NE(migrated.err.find(c.message), std::string::npos) << migrated.err;
    EXPECT_EQ(ReadFile(source), before);
    const fs::path target = folder.Path() / "copy.db";
    if (fs::exists(target) && target != source) {
        EXPECT_TRUE(LibraryStore(target).Books().empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, MigrateRefuses,
    testing::Values(
        RefusalCase{"MissingSource",
                    [](const fs::path& folder) {
                        return std::vector<std::string>{(folder / "none.db").string(), "--store",
                                                        NewTarget(folder)};
                    },
                    1, "no library at"},
        RefusalCase{
            "SourceNotADatabase",
            [](const fs::path& folder) {
                const fs::path source = folder / "notes.txt";
                std::ofstream(source) << "not a library, only words\n";
                return std::vector<std::string>{source.string(), "--store", NewTarget(folder)};
            },
            1, "notes.txt is not a library"},
        RefusalCase{
            "SourceADatabaseButNoLibrary",
            [](const fs::path& folder) {
                const fs::path source = folder / "other.db";
                Database::Open(source, Database::OpenMode::MustNotExist)
                    ->Execute("CREATE TABLE other(x)");
                return std::vector<std::string>{source.string(), "--store", NewTarget(folder)};
            },
            1, "other.db is not a library"},
        RefusalCase{"SourceOfANewerSchema",
                    [](const fs::path& folder) {
                        return ChangedSource(folder, "PRAGMA user_version = 99");
                    },
                    1, "newer ulklibrary (schema 99"},
        RefusalCase{"MissingTarget",
                    [](const fs::path& folder) {
                        return std::vector<std::string>{CopyOfSource(folder).string(), "--store",
                                                        (folder / "none.db").string()};
                    },
                    1, "no library at"},
        RefusalCase{"TargetNotALibrary",
                    [](const fs::path& folder) {
                        const fs::path target = folder / "copy.db";
                        Database::Open(target, Database::OpenMode::MustNotExist)
                            ->Execute("CREATE TABLE other(x)");
                        return std::vector<std::string>{CopyOfSource(folder).string(), "--store",
                                                        target.string()};
                    },
                    1, "is not a library; make an empty one with \"ulklibrary init --store"},
        RefusalCase{"TheSameFile",
                    [](const fs::path& folder) {
                        const std::string source = CopyOfSource(folder).string();
                        return std::vector<std::string>{source, "--store", source};
                    },
                    1, "the same file"},
        RefusalCase{"PasswordInTheConnection",
                    [](const fs::path& folder) {
                        return std::vector<std::string>{
                            CopyOfSource(folder).string(), "--store",
                            "postgresql://reader:secret@127.0.0.1:1/library"};
                    },
                    1, "PGPASSFILE"},
        RefusalCase{"NoTarget",
                    [](const fs::path& folder) {
                        return std::vector<std::string>{CopyOfSource(folder).string()};
                    },
                    2, "usage: ulklibrary migrate FILE --store CONNECTION"},
        RefusalCase{"SourceInPostgres",
                    [](const fs::path& folder) {
                        return std::vector<std::string>{"postgresql://127.0.0.1/library", "--store",
                                                        NewTarget(folder)};
                    },
                    2, "names a PostgreSQL database"}),
    [](const testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

TEST(MigrateIntoPostgres, RefusesADatabaseWithoutALibrary) {
    if (!PostgresServer::Shared())
        GTEST_SKIP() << PostgresServer::SkipReason();
    TemporaryFolder folder;
    const std::string target = PostgresServer::Shared()->CreateDatabase();
    const CommandResult migrated = Ulklibrary(
        {"migrate", CopyOfSource(folder.Path()).string(), "--store", target}, folder.Path());
    EXPECT_EQ(migrated.status, 1);
    EXPECT_NE(migrated.err.find("no library in postgresql://"), std::string::npos) << migrated.err;
    EXPECT_EQ(Ulklibrary({"init", "--store", target}, folder.Path()).status, 0); // still empty
}

// A library of an older schema, as the builds before this one wrote it.
struct OlderSchemaCase {
    const char* name;
    std::string downgrade; // SQL that takes a library of this build back there
    int version;
};

class MigrateOlder : public testing::TestWithParam<OlderSchemaCase> {};

TEST_P(MigrateOlder, CopiesFromACopyBroughtUpToDateAndLeavesTheLibraryAsItWas) {
    const OlderSchemaCase& c = GetParam();
    TemporaryFolder folder;
    const std::vector<std::string> arguments = ChangedSource(folder.Path(), c.downgrade);
    const fs::path source = arguments[0];
    const std::string before = ReadFile(source);
    std::vector<std::string> command{"migrate"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    const CommandResult migrated = Ulklibrary(command, folder.Path());
    ASSERT_EQ(migrated.status, 0) << migrated.err;
    EXPECT_NE(migrated.err.find("is of schema " + std::to_string(c.version)), std::string::npos)
        << migrated.err;
    EXPECT_NE(migrated.out.find("; the copy checks"), std::string::npos);
    EXPECT_EQ(ReadFile(source), before);
    EXPECT_TRUE(fs::is_empty(folder.Path() / "tmp")); // the up-to-date copy is gone
    // Brought up to date in place now, as any command of this build would.
    EXPECT_EQ(Everything(arguments[2]), Everything(source));
}

INSTANTIATE_TEST_SUITE_P(
    Table, MigrateOlder,
    testing::Values(OlderSchemaCase{"Schema3", test::BackToSchema3(SqlDialect::Sqlite), 3},
                    OlderSchemaCase{"Schema2",
                                    test::BackToSchema3(SqlDialect::Sqlite) +
                                        "ALTER TABLE books DROP COLUMN edition; "
                                        "PRAGMA user_version = 2",
                                    2},
                    OlderSchemaCase{"Schema1",
                                    test::BackToSchema3(SqlDialect::Sqlite) +
                                        "ALTER TABLE books DROP COLUMN edition; "
                                        "DROP TABLE unplaced_annotations; PRAGMA user_version = 1",
                                    1}),
    [](const testing::TestParamInfo<OlderSchemaCase>& info) {
        return std::string(info.param.name);
    });

// A key of bytes as the check's messages print it.
std::string PrintedKey(const std::string& bytes) {
    std::string text = "\"";
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F && c != '"' && c != '\\') {
            text.push_back(c);
        } else {
            static const char digits[] = "0123456789abcdef";
            text += "\\x";
            text.push_back(digits[byte >> 4]);
            text.push_back(digits[byte & 0xF]);
        }
    }
    return text + "\"";
}

// The check finds a copy that differs from its library in any one row.
struct DifferenceCase {
    const char* name;
    std::string change; // SQL run on the copy
    std::string difference;
};

void PrintTo(const DifferenceCase& c, std::ostream* out) {
    *out << c.name;
}

class MigrationCheck : public testing::TestWithParam<DifferenceCase> {};

TEST_P(MigrationCheck, FindsTheFirstDifference) {
    const DifferenceCase& c = GetParam();
    TemporaryFolder folder;
    const fs::path copy = CopyOfSource(folder.Path());
    const fs::path library = folder.Path() / "original.db";
    fs::copy_file(copy, library);
    if (!c.change.empty())
        Execute(copy, c.change);
    const auto original = Database::Open(library, Database::OpenMode::MustExist);
    const auto copied = Database::Open(copy, Database::OpenMode::MustExist);
    const std::optional<std::string> found = LibraryMigration::FirstDifference(*original, *copied);
    EXPECT_EQ(found.value_or(""), c.difference);
}

INSTANTIATE_TEST_SUITE_P(
    Table, MigrationCheck,
    testing::Values(
        DifferenceCase{"None", "", ""},
        DifferenceCase{"AByteOfANote",
                       "UPDATE notes SET text = substr(text, 1, 100) || x'00' || "
                       "substr(text, 102) WHERE user = 1",
                       "notes: the row of user 1, book 1, page 1, number 1 differs"},
        DifferenceCase{"AnEmptyNoteGone", "DELETE FROM notes WHERE user = 2",
                       "notes: 2 rows in the library, 1 in the copy"},
        DifferenceCase{"AHighlightMoved", "UPDATE highlights SET page = 3 WHERE page = 2",
                       "highlights: the copy has user 1, book 1, page 3 where the library has "
                       "user 1, book 1, page 2"},
        DifferenceCase{"APasswordHash",
                       "UPDATE users SET password_hash = 'x' || password_hash WHERE id = 2",
                       "users: the row of id 2 differs"},
        DifferenceCase{"APicturesBitmap",
                       "UPDATE pictures SET large_digest = small_digest WHERE book = 2 AND "
                       "number = 1",
                       "pictures: the row of book 2, page 1, number 1 differs"},
        DifferenceCase{"ABitmapsBytes",
                       "UPDATE bitmaps SET data = x'' WHERE data = CAST('l' AS BLOB)",
                       "bitmaps: the row of digest " + PrintedKey(BitmapDigest("l")) + " differs"},
        DifferenceCase{"AnIndexContext",
                       "UPDATE index_rows SET context = x'00' WHERE book = 2 AND position = 1",
                       "index_rows: the row of book 2, word_key \"quick\", position 1 differs"},
        DifferenceCase{"AnUnplacedCaption",
                       "UPDATE unplaced_annotations SET caption = x'' WHERE kind = 'note'",
                       "unplaced_annotations: the row of row 1 in stored order differs"},
        DifferenceCase{"SearchText",
                       "UPDATE page_search SET text = 'x' WHERE book = 2 AND page = 0",
                       "page_search: the row of book 2, page 0 differs"},
        DifferenceCase{"ABookTitle", "UPDATE books SET title = x'' WHERE id = 1",
                       "books: the row of id 1 differs"}),
    [](const testing::TestParamInfo<DifferenceCase>& info) {
        return std::string(info.param.name);
    });

} // namespace
} // namespace ulklibrary
