// The access log of a real `ulklibrary serve`: one line per request naming
// command, book, page and status, and never a user name, a password or a
// query string.
#include "server/accounts/Accounts.h"
#include "server/store/LibraryStore.h"
#include "tests/server/support/ServerProcess.h"
#include "tests/server/support/TestHttpClient.h"
#include "tests/server/support/TestLibrary.h"

#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace ulklibrary {
namespace {

namespace fs = std::filesystem;

TEST(AccessLog, NamesTheRequestButNoSecret) {
    test::TemporaryFolder folder;
    const fs::path database = folder.Path() / "library.db";
    LibraryStore::Create(database);
    {
        // The block closes the test's store before the server process opens the same database.
        LibraryStore store(database);
        store.AddUser("Margarethe", HashPassword("Zanzibar42"));
    }
    const fs::path log = folder.Path() / "serve.log";
    {
        test::ServerProcess server(database, log);
        const std::string login = "UserName=Margarethe&Password=Zanzibar42";
        EXPECT_EQ(test::Send(server.Port(), "GET", "/ULKLibrary.dll?Connect?" + login).status,
                  200u);
        EXPECT_EQ(test::Send(server.Port(), "GET",
                             "/ULKLibrary.dll?GetHighlightedText?" + login + "&Book=0&Page=0")
                      .status,
                  200u);
        // A refused login is logged too, and the mistyped password must stay out of the log just
        // like the right one.
        EXPECT_EQ(test::Send(server.Port(), "GET",
                             "/ULKLibrary.dll?Connect?UserName=Margarethe&Password=Wrong77")
                      .status,
                  404u);
        EXPECT_EQ(test::Send(server.Port(), "GET", "/ULKLibrary.dll?Find?Text=Secretword").status,
                  400u);
        EXPECT_EQ(server.Signal(SIGTERM), 0); // flushes the log
    }
    // Read only after the server has ended; earlier, lines could still be missing from the file.
    std::ifstream file(log);
    std::stringstream text;
    text << file.rdbuf();
    const std::string written = text.str();
    // A dash stands for a parameter the request did not carry, which keeps it apart from the real
    // value 0 in the next check.
    EXPECT_NE(written.find(" Connect Book=- Page=- status=200 "), std::string::npos) << written;
    EXPECT_NE(written.find(" GetHighlightedText Book=0 Page=0 status=200 "), std::string::npos);
    EXPECT_NE(written.find(" Connect Book=- Page=- status=404 "), std::string::npos);
    // The two punctuation marks catch what the words cannot: any piece of a query string copied
    // into a line would bring a ? or & along, whatever its values. The search covers the whole
    // log, so nothing else the server writes there may contain them either.
    for (const char* secret : {"Margarethe", "Zanzibar42", "Wrong77", "Secretword", "?", "&"})
        EXPECT_EQ(written.find(secret), std::string::npos) << secret << " in\n" << written;
}

} // namespace
} // namespace ulklibrary
