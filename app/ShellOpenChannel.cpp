#include "ShellOpenChannel.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <unistd.h>

namespace {

// One request is a path, UTF-8, ended by a line feed; paths with line feeds
// cannot be forwarded and open in a new reader instead.
constexpr qint64 kMaximumRequestBytes = 64 * 1024;
const QByteArray kAccepted = QByteArrayLiteral("ok\n");

} // namespace

ShellOpenChannel::ShellOpenChannel(QString name, QObject* parent)
    : QObject(parent), name_(std::move(name)), server_(new QLocalServer(this)) {
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, &ShellOpenChannel::AcceptConnections);
}

ShellOpenChannel::~ShellOpenChannel() = default;

QString ShellOpenChannel::DefaultName() {
    return QStringLiteral("ULKReader-shell-open-%1").arg(getuid());
}

bool ShellOpenChannel::Listen() {
    // Listening replaces a socket of the same name, so ask first whether a
    // reader answers there; a socket left by a crashed reader does not.
    QLocalSocket probe;
    probe.connectToServer(name_);
    if (probe.waitForConnected(500)) {
        return false;
    }
    QLocalServer::removeServer(name_);
    return server_->listen(name_);
}

void ShellOpenChannel::AcceptConnections() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (socket->bytesAvailable() > kMaximumRequestBytes) {
                socket->abort();
                return;
            }
            if (!socket->canReadLine()) {
                return;
            }
            const QString path = QString::fromUtf8(socket->readLine()).chopped(1);
            socket->write(kAccepted);
            socket->flush();
            socket->disconnectFromServer();
            if (!path.isEmpty()) {
                Q_EMIT openRequested(path);
            }
        });
    }
}

bool ShellOpenChannel::Forward(const QString& name, const QString& path, int timeoutMilliseconds) {
    if (path.contains(QLatin1Char('\n'))) {
        return false;
    }
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(timeoutMilliseconds)) {
        return false;
    }
    socket.write(path.toUtf8() + '\n');
    if (!socket.waitForBytesWritten(timeoutMilliseconds)) {
        return false;
    }
    QByteArray answer;
    while (answer.size() < kAccepted.size() && socket.waitForReadyRead(timeoutMilliseconds)) {
        answer += socket.readAll();
    }
    return answer.startsWith(kAccepted);
}
