/*
 * Builds a library database in a temporary folder and starts a server process on it, so that tests
 * can then point the shared session at that server's port and connect.
 */
#include "SheetTestLibrary.h"

#include "net/ServerRequestLayer.h"
#include "session/SessionState.h"
#include "sheet/ContentsCache.h"
#include "tests/support/LibraryTool.h"

#include <gtest/gtest.h>

SheetTestLibrary::SheetTestLibrary() {
    const QString database = folder_.filePath(QStringLiteral("library.db"));
    const std::string failure =
        MakeLibrary(QStringLiteral(ULKLIBRARY_EXECUTABLE), database,
                    {QStringLiteral(SHEET_BOOK), QStringLiteral(SMALL_BOOK)}, QLatin1String(kUser),
                    "open sesame");
    EXPECT_EQ(failure, "");
    const bool made = failure.empty();
    // After a failed build server_ stays null, which is what IsRunning reports.
    if (made) {
        server_ = std::make_unique<ulklibrary::test::ServerProcess>(database.toStdString());
    }
}

void SheetTestLibrary::ConnectSession(int book, int page) const {
    SessionState& session = Session();
    // Dereferences server_, so callers check IsRunning first; the session fields are filled before
    // ConnectToServer is called.
    session.serverHost = "127.0.0.1:" + std::to_string(server_->Port());
    session.userName = kUser;
    session.password = kPassword;
    session.currentBook = book;
    session.currentPage = page;
    SharedContentsCache().StartBook(0);
    EXPECT_EQ(ConnectToServer(), 0);
}
