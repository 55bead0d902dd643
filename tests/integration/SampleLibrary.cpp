#include "SampleLibrary.h"

#include <QProcess>
#include <stdexcept>

SampleLibrary::SampleLibrary() {
    const QString database = folder_.filePath(QStringLiteral("library.db"));
    if (!RunTool({QStringLiteral("init"), database}) ||
        !RunTool({QStringLiteral("import"), database, QStringLiteral(SAMPLE_BOOK_PATH)}) ||
        !RunTool(
            {QStringLiteral("user"), QStringLiteral("add"), database, QString::fromLatin1(kUser)},
            QByteArray(kTypedPassword) + '\n'))
        return;
    try {
        server_ = std::make_unique<ulklibrary::test::ServerProcess>(database.toStdString());
    } catch (const std::exception& failure) {
        error_ = failure.what();
    }
}

SampleLibrary::~SampleLibrary() = default;

std::string SampleLibrary::HostAndPort() const {
    return server_ ? "127.0.0.1:" + std::to_string(server_->Port()) : std::string();
}

bool SampleLibrary::RunTool(const QStringList& arguments, const QByteArray& input) {
    QProcess tool;
    tool.start(QStringLiteral(ULKLIBRARY_EXECUTABLE), arguments);
    tool.write(input);
    tool.closeWriteChannel();
    if (tool.waitForFinished(60000) && tool.exitStatus() == QProcess::NormalExit &&
        tool.exitCode() == 0)
        return true;
    error_ = arguments.join(QLatin1Char(' ')).toStdString() + ": " +
             tool.readAllStandardError().toStdString();
    return false;
}
