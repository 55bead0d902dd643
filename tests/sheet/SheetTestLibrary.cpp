#include "SheetTestLibrary.h"

#include "app/SessionState.h"
#include "net/ServerRequestLayer.h"
#include "sheet/ContentsCache.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace {

bool RunTool(const QStringList& arguments, const QByteArray& input = {}) {
    QProcess tool;
    tool.start(QStringLiteral(ULKLIBRARY_EXECUTABLE), arguments);
    tool.write(input);
    tool.closeWriteChannel();
    const bool finished = tool.waitForFinished(60000);
    EXPECT_TRUE(finished && tool.exitCode() == 0)
        << arguments.join(QLatin1Char(' ')).toStdString() << ": "
        << tool.readAllStandardError().toStdString();
    return finished && tool.exitCode() == 0;
}

} // namespace

SheetTestLibrary::SheetTestLibrary() {
    const QString database = folder_.filePath(QStringLiteral("library.db"));
    const bool made =
        RunTool({QStringLiteral("init"), database}) &&
        RunTool({QStringLiteral("import"), database, QStringLiteral(SHEET_BOOK)}) &&
        RunTool({QStringLiteral("import"), database, QStringLiteral(SMALL_BOOK)}) &&
        RunTool({QStringLiteral("user"), QStringLiteral("add"), database, QLatin1String(kUser)},
                "open sesame\n");
    if (made) {
        server_ = std::make_unique<ulklibrary::test::ServerProcess>(database.toStdString());
    }
}

void SheetTestLibrary::ConnectSession(int book, int page) const {
    SessionState& session = Session();
    session.serverHost = "127.0.0.1:" + std::to_string(server_->Port());
    session.userName = kUser;
    session.password = kPassword;
    session.currentBook = book;
    session.currentPage = page;
    SharedContentsCache().StartBook(0);
    EXPECT_EQ(ConnectToServer(), 0);
}
