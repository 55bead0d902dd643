// `ulklibrary migrate` of generated libraries of growing size, into a new
// library file and into a new PostgreSQL database (a throwaway server of the
// tests' own): the wall time of the whole command, and the most memory its
// process held, which should not grow with the library.
//
//   build/bench/server/bench_migrate [--benchmark_filter=Migrate/File]
#include "server/accounts/Accounts.h"
#include "server/store/LibraryStore.h"
#include "server/store/StoreLocation.h"
#include "tests/support/PostgresServer.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <fcntl.h>
#include <random>
#include <spawn.h>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// Measures how long the migrate command takes and how much memory it holds at its peak, for
// libraries of 1, 20 and 200 books. For each size a source library is generated once in a forked
// child and kept under a folder of this process. Each run then creates an empty target store,
// spawns the real executable to copy the library into it, and reports the child's own wall time
// and peak memory. Only the spawned command is timed, so generating the library and creating the
// target stay out of the result.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace ulklibrary;

// Must stay a multiple of 5: notes are put on pages 0, 5, up to 95, the pages that GeneratedBook
// gives a picture.
constexpr int kPagesPerBook = 100;
constexpr int kUsers = 50;

fs::path WorkFolder() {
    // The process id keeps two benches running side by side apart. The static makes the folder on
    // the first call only.
    static const fs::path folder = [] {
        const fs::path path =
            fs::temp_directory_path() / ("ulklibrary-bench-migrate-" + std::to_string(::getpid()));
        fs::create_directories(path);
        return path;
    }();
    return folder;
}

std::string Bytes(std::mt19937& random, std::size_t size) {
    std::string bytes(size, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(random());
    return bytes;
}

// A book of kPagesPerBook pages of some 3 KB of text, a contents entry per
// ten pages, twenty index rows a page, a picture every fifth page (8 KB and
// 100 KB bitmaps).
BookData GeneratedBook(int number, std::mt19937& random) {
    static const char* const kWords[] = {"light", "tide",  "headland", "gull",  "keeper",
                                         "lamp",  "stone", "harbour",  "storm", "path"};
    BookData book;
    book.title = "Generated book " + std::to_string(number);
    book.author = "The bench";
    book.hasContents = true;
    for (int page = 0; page < kPagesPerBook; ++page) {
        std::string markup = "<H1>Page " + std::to_string(page) + "</H1><P>";
        while (markup.size() < 3000)
            markup += std::string(kWords[random() % 10]) + " ";
        book.pages.push_back(markup);
        // Pages 0, 10, up to 90 give entries numbered 1 to 10.
        if (page % 10 == 0)
            book.contents.push_back({page / 10 + 1, 0, page, "Chapter " + std::to_string(page)});
        // The ten words go round twice, so a book gets 2,000 index rows. The markup has at least
        // 3,000 bytes by now, so the substr at 20 is in range.
        for (int row = 0; row < 20; ++row)
            book.index.push_back({kWords[row % 10], page, "Chapter", markup.substr(20, 60)});
        // Twenty pictures of 108 KB make about 2 MB a book, far more than its text, so pictures
        // dominate the library's size.
        if (page % 5 == 0)
            book.pictures.push_back({page, 1, "A picture", "DIB", 40, 30, 400, 300,
                                     Bytes(random, 8 * 1024), Bytes(random, 100 * 1024)});
    }
    return book;
}

// A library of books books and kUsers users, each with highlights on forty
// pages and ten notes.
void MakeLibrary(const fs::path& path, int books) {
    LibraryStore::Create(path);
    LibraryStore store(path);
    // Seeding with the number of books makes the same books and notes on every run of a given
    // size.
    std::mt19937 random(static_cast<unsigned>(books));
    for (int book = 1; book <= books; ++book)
        store.AddBook(GeneratedBook(book, random));
    // Hashed once and shared by all the users.
    const std::string hash = HashPassword("bench secret");
    for (int user = 1; user <= kUsers; ++user) {
        store.AddUser("reader" + std::to_string(user), hash);
        // The loop counter is passed as the user's number and 1 to books as the book's, which
        // counts on a new store numbering both from 1 in the order added. Draws are independent,
        // so a user may hit a page twice.
        for (int page = 0; page < 40; ++page)
            store.SetHighlights(user, 1 + static_cast<int>(random() % books),
                                static_cast<int>(random() % kPagesPerBook), "4,9,light@@");
        for (int note = 0; note < 10; ++note)
            store.StoreNote(user, 1 + static_cast<int>(random() % books),
                            5 * static_cast<int>(random() % (kPagesPerBook / 5)), 1,
                            Bytes(random, 2000));
    }
}

// Made once per size, in a child process: the peak memory a child reports
// includes what its parent held when it was started, so this process stays
// small.
fs::path GeneratedLibrary(int books) {
    const fs::path path = WorkFolder() / ("library-" + std::to_string(books) + ".db");
    // The file and the PostgreSQL benchmarks share one source library per size.
    if (fs::exists(path))
        return path;
    const pid_t maker = fork();
    if (maker == 0) {
        MakeLibrary(path, books);
        // Leaves without running the exit handlers and stream flushes copied from the parent.
        _exit(0);
    }
    int status = 0;
    waitpid(maker, &status, 0);
    // After a failed fork status can still be 0, which reads as a clean exit, so maker is tested
    // too.
    if (maker < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("cannot make the library");
    return path;
}

struct Finished {
    double seconds = 0;
    long peakKilobytes = 0;
};

Finished RunMigrate(const fs::path& library, const std::string& target) {
    std::vector<std::string> words{ULKLIBRARY_EXECUTABLE, "migrate", library.string(), "--store",
                                   target};
    std::vector<char*> argv;
    // The pointers borrow from words, which must neither change nor go away before the spawn. The
    // list has to end in a null pointer.
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t child = -1;
    // There is no search of PATH, so the executable must be given as a path. Failure comes back as
    // the return value, not through errno.
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        throw std::runtime_error("cannot start ulklibrary");
    int status = 0;
    rusage usage{};
    // Gives the usage of this one child, where getrusage with RUSAGE_CHILDREN would give the
    // largest peak of all children waited for so far.
    wait4(child, &status, 0, &usage);
    const auto end = std::chrono::steady_clock::now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("ulklibrary migrate failed");
    return {std::chrono::duration<double>(end - start).count(), usage.ru_maxrss};
}

enum class Target { File, Postgres };

void Migrate(benchmark::State& state, Target kind) {
    if (kind == Target::Postgres && !PostgresServer::Shared()) {
        state.SkipWithError(PostgresServer::SkipReason().c_str());
        return;
    }
    const int books = static_cast<int>(state.range(0));
    const fs::path library = GeneratedLibrary(books);
    int run = 0;
    for (auto _ : state) {
        // Counting up run gives each iteration a file name not used before.
        const std::string target = kind == Target::File
                                       ? (WorkFolder() / ("copy-" + std::to_string(books) + "-" +
                                                          std::to_string(++run) + ".db"))
                                             .string()
                                       : PostgresServer::Shared()->CreateDatabase();
        LibraryStore::Create(StoreLocation::Parse(target));
        const Finished finished = RunMigrate(library, target);
        // The benchmark takes this as the iteration's time because main registers it with
        // UseManualTime.
        state.SetIterationTime(finished.seconds);
        state.counters["peak_MiB"] = static_cast<double>(finished.peakKilobytes) / 1024;
        if (kind == Target::File)
            fs::remove(target);
    }
    state.counters["library_MiB"] = static_cast<double>(fs::file_size(library)) / (1 << 20);
}

} // namespace

int main(int argc, char** argv) {
    // The kind is handed on to Migrate as its second argument, and each Arg arrives there as
    // state.range(0).
    for (const auto& [name, kind] :
         {std::pair{"Migrate/File", Target::File}, std::pair{"Migrate/Postgres", Target::Postgres}})
        benchmark::RegisterBenchmark(name, Migrate, kind)
            ->Arg(1)
            ->Arg(20)
            ->Arg(200)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kSecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // With an error code, a failed removal does not throw once the results are out.
    std::error_code ignored;
    fs::remove_all(WorkFolder(), ignored);
    return 0;
}
