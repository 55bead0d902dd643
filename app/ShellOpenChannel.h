#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

// Lets the desktop hand a document to the reader that is already running,
// instead of starting a second one: the desktop entry starts the reader
// with --shell-open FILE, which forwards FILE to the running reader when
// there is one. The socket is private to the user.
class ShellOpenChannel : public QObject {
    Q_OBJECT

public:
    explicit ShellOpenChannel(QString name = DefaultName(), QObject* parent = nullptr);
    ~ShellOpenChannel() override;

    // Starts taking open requests; false when another reader already does.
    bool Listen();

    // Hands path to the running reader; true when it accepted it. Blocks for
    // at most timeoutMilliseconds; call it before this process has a window.
    static bool Forward(const QString& name, const QString& path, int timeoutMilliseconds = 3000);

    static QString DefaultName();

Q_SIGNALS:
    void openRequested(const QString& path);

private:
    void AcceptConnections();

    QString name_;
    QLocalServer* server_;
};
