#pragma once

#include "Accounts.h"
#include "HttpServer.h"
#include "LibraryService.h"
#include "LibraryStore.h"

#include <filesystem>
#include <memory>
#include <string>

// A library in a temporary folder with the small fixture book imported, two
// users, and an in-process server on a free loopback port.
namespace ulklibrary::test {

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
    ~TestLibrary();

    unsigned short Port() const { return server_->Port(); }
    LibraryStore& Store() { return *store_; }
    int SmallBook() const { return smallBook_; }
    const std::filesystem::path& DatabasePath() const { return database_; }

private:
    TemporaryFolder folder_;
    std::filesystem::path database_;
    std::unique_ptr<LibraryStore> store_;
    std::unique_ptr<Accounts> accounts_;
    std::unique_ptr<LibraryService> service_;
    std::unique_ptr<HttpServer> server_;
    int smallBook_ = 0;
};

} // namespace ulklibrary::test
