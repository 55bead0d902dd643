#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

class QProcess;

// A real `ulklibrary` serving a library of its own on a loopback port: a
// fresh database in a temporary folder, the given book folders imported,
// one user added. Stopped when dropped.
class LibraryServerProcess {
public:
    // Typed with a blank; the reader sends it with "+".
    static constexpr const char* kUser = "reader";
    static constexpr const char* kTypedPassword = "open sesame";
    static constexpr const char* kSentPassword = "open+sesame";

    LibraryServerProcess(const QString& program, const QStringList& bookFolders);
    ~LibraryServerProcess();
    LibraryServerProcess(const LibraryServerProcess&) = delete;
    LibraryServerProcess& operator=(const LibraryServerProcess&) = delete;

    // 0 when the server did not start; Error() then says why.
    int Port() const { return port_; }
    const QString& Error() const { return error_; }
    // "127.0.0.1:port"
    std::string HostAndPort() const;

private:
    QString program_;
    QTemporaryDir folder_;
    std::unique_ptr<QProcess> server_;
    int port_ = 0;
    QString error_;
};
