/*
 * Sets up a library for a test by running the server's executable once per step: init, an import
 * per book, then the user. An empty string means success throughout, so the first failure text
 * keeps the later steps from running.
 */
#include "LibraryTool.h"

#include <QProcess>

std::string RunLibraryTool(const QString& executable, const QStringList& arguments,
                           const QByteArray& input) {
    QProcess tool;
    tool.start(executable, arguments);
    tool.write(input);
    // Ends the tool's standard input once the bytes are written; a tool that reads to the end of
    // its input would otherwise wait for more.
    tool.closeWriteChannel();
    // A bound for a slow machine, not a wait for something to happen.
    const bool finished = tool.waitForFinished(60000);
    if (finished && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0) {
        return {};
    }
    // Beginning with the arguments keeps the text non-empty, and so a failure, even when stderr is
    // empty.
    std::string failure = arguments.join(QLatin1Char(' ')).toStdString() + ": ";
    failure += finished ? tool.readAllStandardError().toStdString() : std::string("did not end");
    return failure;
}

std::string MakeLibrary(const QString& executable, const QString& database,
                        const QStringList& books, const QString& user,
                        const QByteArray& typedPassword) {
    std::string failure = RunLibraryTool(executable, {QStringLiteral("init"), database});
    for (const QString& book : books) {
        if (failure.empty()) {
            failure = RunLibraryTool(executable, {QStringLiteral("import"), database, book});
        }
    }
    if (failure.empty()) {
        // The password goes through standard input, so the arguments quoted in a failure text do
        // not contain it.
        failure = RunLibraryTool(executable,
                                 {QStringLiteral("user"), QStringLiteral("add"), database, user},
                                 typedPassword + '\n');
    }
    return failure;
}
