/*
 * Sets up complete libraries for tests, on SQLite or PostgreSQL, with a server running in the
 * test's own process. TestLibrary builds upwards from a temporary folder: location, store,
 * accounts, service, server, each layer handed the one below it. Tests of the store alone can use
 * NewStoreLocation and StoreSkipReason without the rest.
 */
#include "TestLibrary.h"

#include "server/books/BookFolderReader.h"
#include "tests/support/PostgresServer.h"

#include <ostream>
#include <random>
#include <stdexcept>

namespace ulklibrary::test {

std::filesystem::path FixturePath(const std::string& name) {
    return std::filesystem::path(ULK_SERVER_FIXTURES) / name;
}

TemporaryFolder::TemporaryFolder() {
    std::random_device random;
    // Two random numbers make it unlikely that tests running at once share a folder.
    path_ = std::filesystem::temp_directory_path() /
            ("ulklibrary-test-" + std::to_string(random()) + std::to_string(random()));
    std::filesystem::create_directories(path_);
}

HttpServer::Options LoopbackServerOptions() {
    HttpServer::Options options;
    // Port 0 lets the system choose a free one.
    options.port = 0;
    options.threads = 2;
    options.accessLog = false;
    return options;
}

TemporaryFolder::~TemporaryFolder() {
    // The overload with an error code reports failure without throwing, which a destructor must
    // not do.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string StoreName(StoreKind store) {
    return store == StoreKind::Postgres ? "Postgres" : "Sqlite";
}

// GoogleTest finds this by its name and argument type, and prints the store's name instead of a
// number.
void PrintTo(StoreKind store, std::ostream* out) {
    *out << StoreName(store);
}

std::string StoreSkipReason(StoreKind store) {
    if (store == StoreKind::Postgres && !PostgresServer::Shared())
        return PostgresServer::SkipReason();
    return {};
}

// Each PostgreSQL call asks the shared server for another database. For SQLite this just names a
// file, so a second call with the same folder gives the same location.
StoreLocation NewStoreLocation(StoreKind store, const std::filesystem::path& folder) {
    if (store == StoreKind::Postgres) {
        PostgresServer* server = PostgresServer::Shared();
        if (!server)
            throw std::runtime_error(PostgresServer::SkipReason());
        return StoreLocation::Parse(server->CreateDatabase());
    }
    return folder / "library.db";
}

TestLibrary::TestLibrary(Accounts::Options accounts) : TestLibrary(StoreKind::Sqlite, accounts) {}

// The location is computed from folder_, so folder_ has to be declared before location_ in the
// class: members are initialised in that order.
TestLibrary::TestLibrary(StoreKind store, Accounts::Options accounts, HttpServer::Options server)
    : location_(NewStoreLocation(store, folder_.Path())) {
    LibraryStore::Create(location_);
    store_ = std::make_unique<LibraryStore>(location_);
    std::vector<std::string> notes;
    smallBook_ = store_->AddBook(ReadBookFolder(FixturePath("small-book"), notes));
    // The book and both users are in place before the server starts, so the first request already
    // finds them.
    store_->AddUser("alice", HashPassword("alice secret"));
    store_->AddUser("bob", HashPassword("bob secret"));
    accounts_ = std::make_unique<Accounts>(*store_, accounts);
    service_ = std::make_unique<LibraryService>(*store_, *accounts_);
    server_ = std::make_unique<HttpServer>(*service_, server);
    server_->Start();
}

TestLibrary::~TestLibrary() {
    // Stopped before the members are destroyed, while the service, accounts and store it works on
    // still exist.
    server_->Stop();
}

} // namespace ulklibrary::test
