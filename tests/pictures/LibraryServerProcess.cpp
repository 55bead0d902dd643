/*
 * Builds a library with the given program, starts the same program as its server and reads the
 * output until the port is named. Each step needs the one before; a failure fills error_ and
 * leaves port_ at 0.
 */
#include "LibraryServerProcess.h"

#include "tests/support/LibraryTool.h"

#include <QProcess>
#include <QRegularExpression>

LibraryServerProcess::LibraryServerProcess(const QString& program, const QStringList& bookFolders)
    : program_(program) {
    const QString database = folder_.filePath(QStringLiteral("library.db"));
    const std::string failure = MakeLibrary(program_, database, bookFolders,
                                            QString::fromLatin1(kUser), QByteArray(kTypedPassword));
    if (!failure.empty()) {
        error_ = QString::fromStdString(failure);
        return;
    }

    server_ = std::make_unique<QProcess>();
    server_->setProcessChannelMode(QProcess::SeparateChannels);
    server_->setStandardErrorFile(QProcess::nullDevice());
    // Port 0 lets the system pick a free port, which is then known only from the server's output.
    server_->start(program_, {QStringLiteral("serve"), database, QStringLiteral("--listen"),
                              QStringLiteral("127.0.0.1:0")});
    if (!server_->waitForStarted(30000)) {
        error_ = QStringLiteral("the server did not start");
        return;
    }
    const QRegularExpression listening(QStringLiteral("^listening on 127\\.0\\.0\\.1:(\\d+)"));
    while (port_ == 0 && server_->waitForReadyRead(30000)) {
        // Takes whole lines only, so a port number that arrives in two pieces is not cut short.
        while (server_->canReadLine()) {
            const auto match = listening.match(QString::fromUtf8(server_->readLine()));
            if (match.hasMatch())
                port_ = match.captured(1).toInt();
        }
    }
    if (port_ == 0)
        error_ = QStringLiteral("the server did not say where it listens");
}

LibraryServerProcess::~LibraryServerProcess() {
    // Null when making the library failed. The server is stopped here, before folder_ removes its
    // database.
    if (server_) {
        server_->terminate();
        server_->waitForFinished(30000);
    }
}

std::string LibraryServerProcess::HostAndPort() const {
    return "127.0.0.1:" + std::to_string(port_);
}
