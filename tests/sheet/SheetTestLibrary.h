#pragma once

#include "tests/server/support/ServerProcess.h"

#include <QTemporaryDir>
#include <memory>
#include <string>

// A real library server, run as its own process on a loopback port, with two
// books: the sheet's test book (book 1: contents four levels deep, an index)
// and the small fixture book (book 2), and one user.
class SheetTestLibrary {
public:
    static constexpr int kSheetBook = 1;
    static constexpr int kSmallBook = 2;
    static constexpr const char* kUser = "reader";
    static constexpr const char* kPassword = "open+sesame"; // as the reader sends it

    SheetTestLibrary();

    // False when the library could not be made.
    bool IsRunning() const { return server_ != nullptr; }

    // Points the session at the library with its user, connected, on the
    // page of the book given, with an empty contents cache.
    void ConnectSession(int book, int page) const;

private:
    QTemporaryDir folder_;
    std::unique_ptr<ulklibrary::test::ServerProcess> server_;
};
