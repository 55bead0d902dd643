/*
 * Runs the command line: picks a command by its first word, calls the function for it and turns
 * the outcome into an exit status. RunCli first moves a --store value to where the command expects
 * its library, so the command functions read it as a plain argument. Each command checks its
 * arguments before it opens the library, and reports trouble by throwing: UsageError becomes
 * status 2, other failures status 1. Serve is the one command that stays running, until a signal
 * stops it. Results go to stdout, while errors and progress go to stderr.
 */
#include "Cli.h"

#include "TerminalText.h"
#include "server/accounts/Accounts.h"
#include "server/accounts/PasswordInput.h"
#include "server/annotations/AnnotationExport.h"
#include "server/annotations/EditionReplace.h"
#include "server/books/BookFolderReader.h"
#include "server/books/BookImport.h"
#include "server/common/DecimalInteger.h"
#include "server/common/Limits.h"
#include "server/http/HttpServer.h"
#include "server/library/LibraryService.h"
#include "server/store/Database.h"
#include "server/store/LibraryMigration.h"
#include "server/store/LibraryStore.h"

#include <algorithm>
#include <boost/system/system_error.hpp>
#include <csignal>
#include <cstdio>
#include <functional>
#include <iostream>
#include <map>
#include <sys/resource.h>
#include <thread>

namespace ulklibrary {

namespace {

// Written by hand beside kCommandUsage and the table in RunCli, so a new command has to be entered
// in all three.
constexpr const char* kUsage =
    "usage: ulklibrary COMMAND ...\n"
    "\n"
    "  init LIBRARY                 create a new library\n"
    "  user add LIBRARY NAME        add a user (asks for the password)\n"
    "  user passwd LIBRARY NAME     change a user's password\n"
    "  user remove LIBRARY NAME     remove a user with their highlights and notes\n"
    "  import LIBRARY SOURCE [--replace N]\n"
    "                               add a book from a book folder, an EPUB file or a\n"
    "                               folder of HTML files, or put it in book N's place\n"
    "  books LIBRARY                list the books\n"
    "  export LIBRARY USER [--book N] [--format markdown|json] [--output FILE]\n"
    "                               a user's highlights and notes\n"
    "  remove-book LIBRARY N        remove book N\n"
    "  serve LIBRARY [--listen ADDR:PORT] [--threads N] [--pool N] [--no-access-log]\n"
    "                               answer the reader's requests\n"
    "  migrate FILE --store CONNECTION\n"
    "                               copy library file FILE into a new, empty library\n"
    "\n"
    "LIBRARY is a library file, or --store CONNECTION anywhere among the\n"
    "arguments: a library file or a PostgreSQL database named by a libpq\n"
    "connection string (postgresql://HOST:PORT/DBNAME). The database's password\n"
    "comes from PGPASSFILE or PGPASSWORD, never from the command line.\n"
    "\n"
    "Run 'ulklibrary COMMAND --help' for one command. Passwords are read from the\n"
    "terminal, or as one line from stdin when it is not a terminal.\n";

// synopsis is printed straight after "usage: ulklibrary ", and is also the whole message when the
// arguments do not fit. details is printed as it stands and so brings its own line breaks, the
// last one included.
struct Usage {
    const char* synopsis;
    const char* details;
};

// Looked up with at(), which throws std::out_of_range for a missing key, so every command RunCli
// knows needs an entry here.
const std::map<std::string, Usage, std::less<>> kCommandUsage{
    {"init",
     {"init LIBRARY", "Creates an empty library: a file, which must not exist yet, or the\n"
                      "schema in an existing, empty PostgreSQL database (--store\n"
                      "postgresql://...), which must hold no tables yet.\n"}},
    {"user",
     {"user add|passwd|remove LIBRARY NAME",
      "add: adds user NAME; passwd: sets a new password; remove: removes the user\n"
      "and everything they stored. The password is read from the terminal without\n"
      "echo, or as one line from stdin when stdin is not a terminal. Names and\n"
      "passwords cannot hold \"?\", \"&\", \"+\", \"%\", \"#\" or control characters.\n"}},
    {"import",
     {"import LIBRARY SOURCE [--replace N]",
      "Adds a book and prints what it made. SOURCE is a book folder (see\n"
      "docs/book-format.md), an EPUB file, or a folder of HTML files read in name\n"
      "order. A progress bar goes to stderr when it is a terminal. Nothing is\n"
      "stored unless the whole book reads.\n"
      "--replace N puts it in the place of book N, a new edition: every user's\n"
      "highlights are found again by their text, notes move with their pictures,\n"
      "and what finds no place is kept and listed by export.\n"}},
    {"books", {"books LIBRARY", "Lists the books: number, pages, pictures and title.\n"}},
    {"export",
     {"export LIBRARY USER [--book N] [--format markdown|json] [--output FILE]",
      "Writes every highlight (its text, page and chapter) and every note (with its\n"
      "picture's caption) of USER, of all books or of book N: as Markdown for people\n"
      "(the default) or as a W3C Web Annotation collection in JSON for other tools.\n"
      "To stdout unless --output names a file. Text is UTF-8.\n"}},
    {"remove-book",
     {"remove-book LIBRARY N", "Removes book N with its pictures and every user's highlights and "
                               "notes of it.\n"}},
    {"serve",
     {"serve LIBRARY [--listen ADDR:PORT] [--threads N] [--pool N]\n"
      "      [--trusted-proxy ADDR]... [--no-access-log]",
      "Serves the library over HTTP under /ULKLibrary.dll. --listen defaults to\n"
      "127.0.0.1:80; port 0 picks a free port. The bound address is printed as\n"
      "\"listening on ADDR:PORT\". --threads defaults to one per core. SIGINT and\n"
      "SIGTERM stop it after the requests in flight. The access log goes to stderr.\n"
      "--pool N bounds the connections to the library (default: two per thread and\n"
      "four more, besides one that writes); a request that finds them all busy for\n"
      "5 seconds, or the database unreachable, is answered 503.\n"
      "--trusted-proxy ADDR (an IPv4 or IPv6 address; may be given more than once)\n"
      "names a proxy or load balancer in front: for its connections the login\n"
      "back-off counts the client named by the last X-Forwarded-For entry, which\n"
      "the proxy must set. From other peers that header is ignored.\n"}},
    {"migrate",
     {"migrate FILE --store CONNECTION",
      "Copies the library file FILE (books, users with their password hashes,\n"
      "highlights, notes and annotations kept aside) into the library at CONNECTION,\n"
      "a PostgreSQL connection string or a file, which must be new and empty (made\n"
      "with init). Book and user numbers stay as they are. The copy is checked row\n"
      "by row before it is committed; on any failure the target stays empty. FILE\n"
      "is only read, as one snapshot; one of an older schema is copied to TMPDIR and\n"
      "the copy brought up to date first. Progress goes to stderr.\n"}},
};

// A failure in plain words (exit status 1).
class CliError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A command line that does not fit the command (exit status 2).
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Looks at every argument, also one that stands as the value of an option, so help wins wherever
// it is asked for.
bool WantsHelp(const std::vector<std::string>& arguments) {
    for (const std::string& argument : arguments)
        if (argument == "--help" || argument == "-h")
            return true;
    return false;
}

// Counts what is left after the caller has taken its options out. An option the caller does not
// know is still among the arguments and makes the count wrong, which is how it gets refused.
// command must be a key of kCommandUsage.
void Expect(const std::vector<std::string>& arguments, std::size_t count, const char* command) {
    if (arguments.size() != count)
        throw UsageError(std::string("usage: ulklibrary ") + kCommandUsage.at(command).synopsis);
}

// Returns a password that has passed CredentialProblem, or throws CliError; the caller hashes it.
std::string NewPassword() {
    const std::optional<std::string> password = ReadPassword("Password: ");
    if (!password)
        throw CliError("no password given");
    // Only someone typing blind is asked twice. Input from a pipe is a single line, and a second
    // read would find nothing there.
    if (StdinIsTerminal()) {
        const std::optional<std::string> again = ReadPassword("Password again: ");
        if (!again || *again != *password)
            throw CliError("the two passwords differ");
    }
    if (const auto problem = CredentialProblem(*password, limits::kMaxPasswordCharacters))
        throw CliError("cannot use that password: " + *problem);
    return *password;
}

// The library a command names: "--store CONNECTION" has been put in the
// library's place among the arguments by RunCli.
StoreLocation Library(const std::string& argument) {
    return StoreLocation::Parse(argument);
}

// Expects the library as the only argument, whether it was typed in place or put there from
// --store.
int Init(const std::vector<std::string>& arguments) {
    Expect(arguments, 1, "init");
    const StoreLocation location = Library(arguments[0]);
    LibraryStore::Create(location);
    std::printf("created library %s\n", location.Describe().c_str());
    return 0;
}

// Logins match names as typed: an account told apart from another only by
// letter case would catch the highlights and notes meant for the other.
void RefuseTakenName(LibraryStore& store, const std::string& name) {
    // The lookup ignores case but returns the name as it is stored. With "Reader" stored, adding
    // "Reader" gives the first message and adding "reader" the second, which shows the stored
    // spelling.
    const std::optional<std::string> taken = store.UserNameIgnoringCase(name);
    if (!taken)
        return;
    if (*taken == name)
        throw CliError("user \"" + name + "\" exists already");
    throw CliError("user \"" + *taken +
                   "\" exists already; names may not differ only in "
                   "letter case");
}

// Builds the message only and leaves the throwing to the caller. With "Reader" stored, asking for
// "reader" gives: no user "reader" (there is "Reader").
std::string NoSuchUser(LibraryStore& store, const std::string& name) {
    const std::optional<std::string> similar = store.UserNameIgnoringCase(name);
    return "no user \"" + name + "\"" + (similar ? " (there is \"" + *similar + "\")" : "");
}

// Arguments are the action, the library and the name, in that order. Everything that can be
// refused without a password is refused before one is asked for.
int User(const std::vector<std::string>& arguments) {
    Expect(arguments, 3, "user");
    const std::string& action = arguments[0];
    const std::string& name = arguments[2];
    // Checked before the library is opened, so a mistyped action touches nothing.
    if (action != "add" && action != "passwd" && action != "remove")
        throw UsageError("unknown user action \"" + action + "\" (add, passwd or remove)");
    LibraryStore store(Library(arguments[1]));
    if (action == "remove") {
        if (!store.RemoveUser(name))
            throw CliError(NoSuchUser(store, name));
        std::printf("removed user %s\n", name.c_str());
        return 0;
    }
    if (action == "add") {
        // The rules for names apply to new accounts only; passwd and remove take any name that is
        // stored.
        if (const auto problem = NewUserNameProblem(name))
            throw CliError("cannot use that user name: " + *problem);
        RefuseTakenName(store, name);
    } else if (!store.FindUser(name)) {
        throw CliError(NoSuchUser(store, name));
    }
    // The password is asked for once the name has been accepted, and only its hash is handed to
    // the store.
    const std::string hash = HashPassword(NewPassword());
    if (action == "add") {
        if (!store.AddUser(name, hash)) { // added meanwhile by another process
            // Throws with the exact reason if the other account is still there. If it has gone
            // again in the meantime this returns, and the plain message below is used.
            RefuseTakenName(store, name);
            throw CliError("user \"" + name + "\" exists already");
        }
        std::printf("added user %s\n", name.c_str());
    } else {
        // The user was there before the password was typed, but may have been removed since; then
        // nothing is changed and the command fails.
        if (!store.SetPasswordHash(name, hash))
            throw CliError(NoSuchUser(store, name));
        std::printf("changed the password of %s\n", name.c_str());
    }
    return 0;
}

// Reads the whole book first and stores it afterwards, either as a new book or in the place of an
// existing one.
int Import(const std::vector<std::string>& arguments) {
    std::vector<std::string> positional;
    std::optional<int> replace;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        // A --replace with no value after it falls through to the positional arguments. "import
        // LIBRARY SOURCE --replace" then has three of them and is refused by Expect.
        if (arguments[i] == "--replace" && i + 1 < arguments.size()) {
            replace = ParseInteger(arguments[++i]);
            if (!replace || *replace <= 0)
                throw UsageError("--replace wants a book number");
        } else {
            positional.push_back(arguments[i]);
        }
    }
    Expect(positional, 2, "import");
    LibraryStore store(Library(positional[0]));
    // Asked before the source is read, so that a wrong number fails at once and not after a long
    // import.
    if (replace && !store.PageCount(*replace))
        throw CliError("no book " + std::to_string(*replace));
    ImportReport report;
    ConsoleProgress progress(stderr);
    // An ImportError thrown here leaves the library as it was, since nothing has been written yet.
    const BookData book = ReadBook(positional[1], &progress, report);
    progress.Finish();
    ReplaceReport moved;
    int id = 0;
    if (replace) {
        id = *replace;
        // The store calls back with its database so that the moves of highlights and notes are
        // planned as part of the replacement. The callback fills moved, which the report below
        // prints. A false result means the book is gone, although PageCount found it earlier.
        if (!store.ReplaceBook(id, book, [&](Database& database) {
                return PlanEditionMoves(database, id, book, moved);
            }))
            throw CliError("no book " + std::to_string(id));
    } else {
        id = store.AddBook(book);
    }
    // Warnings and titles can carry text from the book itself, so they pass through TerminalText
    // before they are printed.
    for (const std::string& warning : report.warnings)
        std::printf("warning: %s\n", TerminalText(warning).c_str());
    std::printf("%s book %d: %s\n", replace ? "replaced" : "imported", id,
                TerminalText(book.title).c_str());
    std::printf("  %zu pages, %zu contents entries, %zu pictures, %zu index words (%zu rows), "
                "%zu warnings\n",
                book.pages.size(), book.contents.size(), book.pictures.size(), report.indexWords,
                book.index.size(), report.warnings.size());
    std::printf("  title page: href=page0.book%d\n", id);
    if (replace) {
        std::printf("  %zu of %zu highlights found again, %zu of %zu notes moved\n",
                    moved.placedHighlights, moved.highlights, moved.movedNotes, moved.notes);
        // The counts are differences: with 8 of 10 highlights placed and 3 of 4 notes moved, this
        // line reports 2 highlights and 1 notes. The entries of moved.unplaced follow, one to a
        // line.
        if (!moved.unplaced.empty())
            std::printf("  %zu highlights and %zu notes not placed (kept for export):\n",
                        moved.highlights - moved.placedHighlights, moved.notes - moved.movedNotes);
        for (const std::string& line : moved.unplaced)
            std::printf("  not placed (kept for export): %s\n", TerminalText(line).c_str());
    }
    return 0;
}

// One book to a line with tabs between the columns. The title comes last, after the columns of
// fixed form. An empty library is no error: it prints "no books" and returns 0.
int Books(const std::vector<std::string>& arguments) {
    Expect(arguments, 1, "books");
    LibraryStore store(Library(arguments[0]));
    const std::vector<BookSummary> books = store.Books();
    if (books.empty())
        std::printf("no books\n");
    for (const BookSummary& book : books)
        std::printf("%d\t%d pages\t%d pictures\t%s\n", book.id, book.pageCount, book.pictureCount,
                    TerminalText(book.title).c_str());
    return 0;
}

// Options may stand anywhere among the arguments, and when one is given twice the last value
// counts. Without --book, book stays empty and is passed on that way.
int Export(const std::vector<std::string>& arguments) {
    std::vector<std::string> positional;
    std::optional<int> book;
    std::string format = "markdown";
    std::string output;
    // Made in advance because it is thrown from two places below.
    const UsageError usage(std::string("usage: ulklibrary ") + kCommandUsage.at("export").synopsis);
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        const bool hasValue = i + 1 < arguments.size();
        if (argument == "--book" && hasValue) {
            book = ParseInteger(arguments[++i]);
            if (!book || *book <= 0)
                throw UsageError("--book wants a book number");
        } else if (argument == "--format" && hasValue) {
            format = arguments[++i];
            if (format != "markdown" && format != "json")
                throw UsageError("--format is markdown or json");
        } else if (argument == "--output" && hasValue) {
            output = arguments[++i];
        } else if (!argument.empty() && argument[0] != '-') {
            positional.push_back(argument);
        } else {
            // Reached by an unknown option, by a known one that lacks its value, and by an empty
            // argument.
            throw usage;
        }
    }
    if (positional.size() != 2)
        throw usage;
    const StoreLocation location = Library(positional[0]);
    LibraryStore store(location);
    const AnnotationSet annotations = CollectAnnotations(store, location, positional[1], book);
    // The whole export is built in memory before the output file is opened, so a failure up to
    // here leaves an existing file untouched.
    const std::string text =
        format == "json" ? AnnotationsJson(annotations) : AnnotationsMarkdown(annotations);
    if (output.empty()) {
        std::fwrite(text.data(), 1, text.size(), stdout);
        return 0;
    }
    std::FILE* file = std::fopen(output.c_str(), "wb");
    if (!file)
        throw CliError("cannot write " + output);
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // Buffered bytes may reach the disk only in fclose, so a full disk can show up here first.
    // fclose stands on the left of the || so that the file is closed even when the write has
    // already failed.
    if (std::fclose(file) != 0 || !written)
        throw CliError("cannot write " + output);
    return 0;
}

int RemoveBook(const std::vector<std::string>& arguments) {
    Expect(arguments, 2, "remove-book");
    // The number is checked before the library is opened. Zero and negative numbers are refused
    // together with text that is no number.
    const std::optional<int> id = ParseInteger(arguments[1]);
    if (!id || *id <= 0)
        throw CliError("\"" + arguments[1] + "\" is not a book number");
    LibraryStore store(Library(arguments[0]));
    if (!store.RemoveBook(*id))
        throw CliError("no book " + arguments[1]);
    std::printf("removed book %d\n", *id);
    return 0;
}

// Takes --store out itself, because here it names the target and not the library the command works
// on. That is why migrate has no entry in kLibraryPosition: RunCli would otherwise put the target
// in the place of FILE.
int Migrate(const std::vector<std::string>& arguments) {
    std::vector<std::string> positional = arguments;
    std::optional<std::string> store;
    try {
        store = TakeStoreOption(positional);
    } catch (const std::invalid_argument& error) {
        // Turned into UsageError so that RunCli ends with status 2; as a plain std::exception it
        // would give 1.
        throw UsageError(error.what());
    }
    if (!store)
        throw UsageError(std::string("usage: ulklibrary ") + kCommandUsage.at("migrate").synopsis);
    Expect(positional, 1, "migrate");
    // The source can only be a file; a connection string in its place is refused before anything
    // is opened.
    if (StoreLocation::Parse(positional[0]).IsPostgres())
        throw UsageError("migrate copies a library file; \"" + positional[0] +
                         "\" names a PostgreSQL database");
    const StoreLocation target = StoreLocation::Parse(*store);
    LibraryMigration migration(
        positional[0], target,
        [](std::string_view step, std::string_view table, std::int64_t done, std::int64_t total) {
            // A string_view need not end in a zero byte, so each is printed with its length.
            // Progress goes to stderr and leaves stdout to the summary.
            std::fprintf(stderr, "%.*s %.*s: %lld of %lld rows\n", static_cast<int>(step.size()),
                         step.data(), static_cast<int>(table.size()), table.data(),
                         static_cast<long long>(done), static_cast<long long>(total));
        },
        [](const std::string& note) { std::fprintf(stderr, "%s\n", TerminalText(note).c_str()); });
    // Run does the copying and throws when it fails, so the line that says the copy checks is
    // printed only after it has returned.
    const std::string summary = LibraryMigration::Summary(migration.Run());
    std::printf("%s into %s; the copy checks\n", summary.c_str(), target.Describe().c_str());
    return 0;
}

// Every open connection is a descriptor. A shell's usual soft limit (1024)
// would stop accepting far below the connection cap, leaving readers waiting
// in the listen queue; the hard limit is what the system allows.
void RaiseDescriptorLimit(std::size_t connections) {
    constexpr rlim_t kOwnDescriptors = 256; // the library file, event queues, logs
    rlimit limit{};
    // When the limit cannot be read or there is none, nothing needs raising.
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return;
    const rlim_t wanted = static_cast<rlim_t>(connections) + kOwnDescriptors;
    if (limit.rlim_cur >= wanted)
        return;
    // Only the soft limit changes, and never beyond the hard one. For 1000 connections 1256
    // descriptors are wanted: from a soft limit of 1024 it goes to 1256 under a hard limit of
    // 4096, but only to 1100 under a hard limit of 1100.
    limit.rlim_cur = limit.rlim_max == RLIM_INFINITY ? wanted : std::min(wanted, limit.rlim_max);
    // When the system allows fewer, the server says so as it starts: it
    // counts its own descriptors too.
    setrlimit(RLIMIT_NOFILE, &limit);
}

// Reads all options first, then opens the library, then binds the address, so a bad option is
// reported before anything is opened.
int Serve(const std::vector<std::string>& arguments) {
    HttpServer::Options options;
    std::string database;
    std::optional<int> pool;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        const bool hasValue = i + 1 < arguments.size();
        if (argument == "--listen" && hasValue) {
            const std::string value = arguments[++i];
            // The last colon parts address and port, since an IPv6 address has colons of its own.
            // "[::1]:8080" gives "[::1]" and 8080, and the brackets are taken off below to leave
            // "::1".
            const std::size_t colon = value.rfind(':');
            std::optional<int> port =
                colon == std::string::npos ? std::nullopt : ParseInteger(value.substr(colon + 1));
            // Port 0 is let through; the system then picks a free port, and server->Port() tells
            // which.
            if (!port || *port < 0 || *port > 65535)
                throw UsageError("--listen wants ADDR:PORT, like 127.0.0.1:8080");
            std::string address = value.substr(0, colon);
            if (address.size() > 2 && address.front() == '[' && address.back() == ']')
                address = address.substr(1, address.size() - 2);
            options.address = address;
            options.port = static_cast<unsigned short>(*port);
        } else if (argument == "--threads" && hasValue) {
            const std::optional<int> threads = ParseInteger(arguments[++i]);
            if (!threads || *threads < 1 || *threads > 1024)
                throw UsageError("--threads wants a number from 1 to 1024");
            options.threads = *threads;
        } else if (argument == "--pool" && hasValue) {
            pool = ParseInteger(arguments[++i]);
            if (!pool || *pool < 1 || *pool > 10000)
                throw UsageError("--pool wants a number from 1 to 10000");
        } else if (argument == "--trusted-proxy" && hasValue) {
            const std::string& value = arguments[++i];
            boost::system::error_code error;
            boost::asio::ip::address proxy = boost::asio::ip::make_address(value, error);
            // An IPv6 address can carry a zone after a "%", which the parser may accept; it is
            // refused here.
            if (error || value.find('%') != std::string::npos)
                throw UsageError("--trusted-proxy wants an IPv4 or IPv6 address, like 127.0.0.1");
            // An IPv4 address written in its IPv6-mapped form is stored as plain IPv4, so that
            // both spellings name the same proxy.
            if (proxy.is_v6() && proxy.to_v6().is_v4_mapped())
                proxy = boost::asio::ip::make_address_v4(boost::asio::ip::v4_mapped, proxy.to_v6());
            options.trustedProxies.push_back(proxy);
        } else if (argument == "--no-access-log") {
            options.accessLog = false;
        } else if (!argument.empty() && argument[0] != '-' && database.empty()) {
            // The first argument that is not an option is the library. A second one finds database
            // filled and ends in the usage error below.
            database = argument;
        } else {
            throw UsageError(std::string("usage: ulklibrary ") +
                             kCommandUsage.at("serve").synopsis);
        }
    }
    if (database.empty())
        throw UsageError(std::string("usage: ulklibrary ") + kCommandUsage.at("serve").synopsis);

    // The access log goes to stderr, often a pipe: when the program reading
    // it goes away, a write must fail, not end the server.
    std::signal(SIGPIPE, SIG_IGN);
    // Done before the library and the server open descriptors of their own.
    RaiseDescriptorLimit(options.maxConnections);
    ConnectionPool::Options connections;
    // Every thread that may read at once (network threads, workers, password
    // checks), and a little more for a lease held across a nested one.
    const int threads = options.threads > 0
                            ? options.threads
                            : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    // With 8 threads and no --pool this gives 20 connections; --pool 5 gives 5. When the number of
    // cores is unknown, hardware_concurrency returns 0, threads becomes 1 and the result is 6.
    connections.maxConnections = static_cast<std::size_t>(pool.value_or(2 * threads + 4));
    // The order matters: accounts is built on the store, the service on both, and the server on
    // the service. They are destroyed in the opposite order.
    LibraryStore store(Library(database), connections);
    Accounts accounts(store, Accounts::Options{});
    LibraryService service(store, accounts);
    // Held by pointer so that it can be built inside the try block, live on after it, and be
    // destroyed before "stopped" is printed.
    std::unique_ptr<HttpServer> server;
    try {
        server = std::make_unique<HttpServer>(service, options);
    } catch (const boost::system::system_error& error) {
        throw CliError("cannot listen on " + options.address + ":" + std::to_string(options.port) +
                       ": " + error.code().message());
    }
    // Puts back the brackets that were taken off the option, so that the port can be told from an
    // IPv6 address: "::1" and 8080 print as "[::1]:8080".
    const bool ipv6 = options.address.find(':') != std::string::npos;
    std::printf("listening on %s%s%s:%u\n", ipv6 ? "[" : "", options.address.c_str(),
                ipv6 ? "]" : "", server->Port());
    // stdout is buffered in full when it is a pipe or a file. Without the flush a program waiting
    // for this line would not see it while the server runs.
    std::fflush(stdout);
    server->RunUntilSignalled();
    server.reset(); // flushes the access log
    std::fprintf(stderr, "stopped\n");
    return 0;
}

// Where each command's library stands among its arguments.
const std::map<std::string, std::size_t, std::less<>> kLibraryPosition{
    {"init", 0},   {"user", 1},        {"import", 0}, {"books", 0},
    {"export", 0}, {"remove-book", 0}, {"serve", 0}};

} // namespace

// Cuts "--store VALUE" out of arguments and returns the value, or nothing when the option is not
// there. Whatever follows --store is taken as its value, even if it looks like an option. When it
// throws, a pair found earlier has already been cut out.
std::optional<std::string> TakeStoreOption(std::vector<std::string>& arguments) {
    std::optional<std::string> store;
    for (std::size_t i = 0; i < arguments.size();) {
        if (arguments[i] != "--store") {
            ++i;
            continue;
        }
        if (i + 1 >= arguments.size())
            throw std::invalid_argument("--store wants a library file or a connection string");
        if (store)
            throw std::invalid_argument("--store is given twice");
        store = arguments[i + 1];
        // i stays where it is, because the erase moves the next argument into its place. From "add
        // --store FILE NAME", i is 1 both before and after, and then points at NAME.
        arguments.erase(arguments.begin() + static_cast<std::ptrdiff_t>(i),
                        arguments.begin() + static_cast<std::ptrdiff_t>(i + 2));
    }
    return store;
}

// Returns the exit status: 0 for success and for help that was asked for, 2 for a command line
// that does not fit, 1 for a command that failed.
int RunCli(const std::vector<std::string>& all) {
    if (all.empty() || all[0] == "--help" || all[0] == "-h" || all[0] == "help") {
        // Without any arguments the usage is an error message, so it goes to stderr with status 2.
        std::fputs(kUsage, all.empty() ? stderr : stdout);
        return all.empty() ? 2 : 0;
    }
    const std::string& command = all[0];
    // A copy, since taking --store out and putting its value back changes the list.
    std::vector<std::string> arguments(all.begin() + 1, all.end());
    const std::map<std::string, std::function<int(const std::vector<std::string>&)>, std::less<>>
        commands{{"init", Init},   {"user", User},      {"import", Import},
                 {"books", Books}, {"export", Export},  {"remove-book", RemoveBook},
                 {"serve", Serve}, {"migrate", Migrate}};
    const auto found = commands.find(command);
    if (found == commands.end()) {
        std::fprintf(stderr, "ulklibrary: unknown command \"%s\"\n\n%s",
                     TerminalText(command).c_str(), kUsage);
        return 2;
    }
    // Handled before --store is looked at, so help is shown even when the rest of the command line
    // is incomplete.
    if (WantsHelp(arguments)) {
        const Usage& usage = kCommandUsage.at(command);
        std::printf("usage: ulklibrary %s\n\n%s", usage.synopsis, usage.details);
        return 0;
    }
    try {
        // migrate is not in the table and gets its arguments unchanged.
        if (const auto position = kLibraryPosition.find(command);
            position != kLibraryPosition.end()) {
            std::optional<std::string> store;
            try {
                store = TakeStoreOption(arguments);
            } catch (const std::invalid_argument& error) {
                throw UsageError(error.what());
            }
            // The value goes where the library would have been typed. "user add NAME --store FILE"
            // leaves "add NAME", and inserting at 1 gives "add FILE NAME". The min keeps the
            // insertion inside the list when arguments are missing; the command then finds the
            // wrong count and refuses.
            if (store)
                arguments.insert(arguments.begin() + static_cast<std::ptrdiff_t>(std::min(
                                                         position->second, arguments.size())),
                                 *store);
        }
        // UsageError and CliError are std::exceptions too, so their handlers have to stand before
        // the general one at the end.
        return found->second(arguments);
    } catch (const UsageError& error) {
        std::fprintf(stderr, "ulklibrary %s: %s\n", TerminalText(command).c_str(),
                     TerminalText(error.what()).c_str());
        return 2;
    } catch (const CliError& error) {
        std::fprintf(stderr, "ulklibrary %s: %s\n", TerminalText(command).c_str(),
                     TerminalText(error.what()).c_str());
        return 1;
    } catch (const ImportError& error) {
        std::fprintf(stderr, "ulklibrary import: cannot import the book: %s\n",
                     TerminalText(error.what()).c_str());
        return 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "ulklibrary %s: %s\n", TerminalText(command).c_str(),
                     TerminalText(error.what()).c_str());
        return 1;
    }
}

// Drops argv[0], the program's name, so that the command is the first element in the other RunCli.
int RunCli(int argc, char** argv) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.emplace_back(argv[i]);
    return RunCli(arguments);
}

} // namespace ulklibrary
