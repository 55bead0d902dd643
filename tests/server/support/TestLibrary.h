#pragma once

#include "server/accounts/Accounts.h"
#include "server/http/HttpServer.h"
#include "server/library/LibraryService.h"
#include "server/store/LibraryStore.h"
#include "server/store/StoreLocation.h"

#include <filesystem>
#include <iosfwd>
#include <memory>
#include <string>

// A library in a temporary folder with the small fixture book imported, two
// users, and an in-process server on a free loopback port.
namespace ulklibrary::test {

// The stores a library can live in, which the tests run side by side.
enum class StoreKind { Sqlite, Postgres };

// "Sqlite" or "Postgres", for the names of the tests that run over it.
std::string StoreName(StoreKind store);
void PrintTo(StoreKind store, std::ostream* out);

// Why tests over the store cannot run here (PostgreSQL not installed);
// empty when they can.
std::string StoreSkipReason(StoreKind store);

// A place for a new library: a file in folder that does not exist yet, or a
// new, empty database of the tests' PostgreSQL server.
StoreLocation NewStoreLocation(StoreKind store, const std::filesystem::path& folder);

std::filesystem::path FixturePath(const std::string& name);

// A server on a free loopback port, two network threads, no access log.
HttpServer::Options LoopbackServerOptions();

class TemporaryFolder {
public:
    TemporaryFolder();
    ~TemporaryFolder();
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

class TestLibrary {
public:
    // Users "alice" with password "alice secret" and "bob" with "bob secret".
    explicit TestLibrary(Accounts::Options accounts = {});
    // The same over the given store.
    explicit TestLibrary(StoreKind store, Accounts::Options accounts = {},
                         HttpServer::Options server = LoopbackServerOptions());
    ~TestLibrary();

    unsigned short Port() const { return server_->Port(); }
    LibraryStore& Store() { return *store_; }
    int SmallBook() const { return smallBook_; }
    const std::filesystem::path& DatabasePath() const { return location_.File(); } // SQLite only
    const StoreLocation& Location() const { return location_; }

private:
    TemporaryFolder folder_;
    StoreLocation location_;
    std::unique_ptr<LibraryStore> store_;
    std::unique_ptr<Accounts> accounts_;
    std::unique_ptr<LibraryService> service_;
    std::unique_ptr<HttpServer> server_;
    int smallBook_ = 0;
};

} // namespace ulklibrary::test
