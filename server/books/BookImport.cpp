#include "BookImport.h"

#include "BookFolderReader.h"
#include "EpubReader.h"
#include "HtmlFolderSource.h"
#include "ZipArchive.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ulklibrary {

namespace fs = std::filesystem;

BookData ReadBook(const fs::path& source, ImportProgress* progress, ImportReport& report) {
    // Opened once, links followed: whoever runs the import named it. All that
    // is read of it goes through this descriptor, so it cannot change into
    // something else between being looked at and being read. No blocking
    // open: a named pipe must not hang the import.
    FileDescriptor opened(::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (opened.Get() < 0)
        throw ImportError(source.string() + ": cannot open it (" + std::strerror(errno) + ")");
    struct stat status {};
    if (::fstat(opened.Get(), &status) != 0)
        throw ImportError(source.string() + ": cannot read it (" + std::strerror(errno) + ")");
    if (S_ISREG(status.st_mode)) {
        ::fcntl(opened.Get(), F_SETFL, ::fcntl(opened.Get(), F_GETFL) & ~O_NONBLOCK);
        ZipArchive archive(std::move(opened), source.string(), ZipArchive::Limits{});
        const BookOutline outline = ReadEpubOutline(archive, report.warnings);
        return BuildBook(archive, outline, progress, report);
    }
    if (!S_ISDIR(status.st_mode))
        throw ImportError(source.string() + ": neither a file nor a folder");
    struct stat description {};
    const bool hasDescription =
        ::fstatat(opened.Get(), "book.txt", &description, AT_SYMLINK_NOFOLLOW) == 0;
    if (!hasDescription && HtmlFolderSource::HasDocuments(opened)) {
        HtmlFolderSource folder(std::move(opened), source.string());
        BookOutline outline;
        outline.documents = folder.Documents();
        return BuildBook(folder, outline, progress, report);
    }
    BookData book = ReadBookFolder(opened, report.warnings);
    report.indexWords = CountIndexWords(book.index);
    return book;
}

ConsoleProgress::ConsoleProgress(std::FILE* out) : out_(out), terminal_(isatty(fileno(out))) {}

ConsoleProgress::~ConsoleProgress() {
    Finish();
}

void ConsoleProgress::Step(std::size_t done, std::size_t total, const std::string& what) {
    // Off a terminal (a log, a script) a line per document would bury the
    // summary: the bar is for someone watching.
    if (!terminal_)
        return;
    constexpr std::size_t kWidth = 30;
    const std::size_t filled = total ? done * kWidth / total : kWidth;
    std::string bar(filled, '#');
    bar.resize(kWidth, '.');
    std::string name = what.size() > 40 ? "..." + what.substr(what.size() - 37) : what;
    // Erases the rest of the line, which a longer name may have left.
    std::fprintf(out_, "\r[%s] %zu/%zu %s\x1b[K", bar.c_str(), done, total, name.c_str());
    std::fflush(out_);
    drawn_ = true;
}

void ConsoleProgress::Finish() {
    if (drawn_)
        std::fputc('\n', out_);
    drawn_ = false;
}

} // namespace ulklibrary
