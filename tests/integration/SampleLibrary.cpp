/*
 * Runs in two steps, making the database and then serving it, and keeps a failure of either as
 * text in error_.
 */
#include "SampleLibrary.h"

#include "tests/support/LibraryTool.h"

#include <stdexcept>

SampleLibrary::SampleLibrary() {
    const QString database = folder_.filePath(QStringLiteral("library.db"));
    error_ =
        MakeLibrary(QStringLiteral(ULKLIBRARY_EXECUTABLE), database,
                    {QStringLiteral(SAMPLE_BOOK_PATH)}, QString::fromLatin1(kUser), kTypedPassword);
    if (!error_.empty())
        return;
    try {
        server_ = std::make_unique<ulklibrary::test::ServerProcess>(database.toStdString());
    } catch (const std::exception& failure) {
        error_ = failure.what();
    }
}

// Members go in reverse order of declaration: the server stops before the folder with its database
// is removed.
SampleLibrary::~SampleLibrary() = default;

std::string SampleLibrary::HostAndPort() const {
    return server_ ? "127.0.0.1:" + std::to_string(server_->Port()) : std::string();
}
