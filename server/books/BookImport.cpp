#include "BookImport.h"

#include "BookFolderReader.h"
#include "EpubReader.h"
#include "HtmlFolderSource.h"
#include "ZipArchive.h"

#include <unistd.h>

namespace ulklibrary {

namespace fs = std::filesystem;

BookData ReadBook(const fs::path& source, ImportProgress* progress, ImportReport& report) {
    std::error_code error;
    if (fs::is_regular_file(source, error)) {
        ZipArchive archive(source, ZipArchive::Limits{});
        const BookOutline outline = ReadEpubOutline(archive, report.warnings);
        return BuildBook(archive, outline, progress, report);
    }
    if (fs::is_directory(source, error) && !fs::exists(source / "book.txt", error) &&
        HtmlFolderSource::HasDocuments(source)) {
        HtmlFolderSource folder(source);
        BookOutline outline;
        outline.documents = folder.Documents();
        return BuildBook(folder, outline, progress, report);
    }
    BookData book = ReadBookFolder(source, report.warnings);
    report.indexWords = CountIndexWords(book.index);
    return book;
}

ConsoleProgress::ConsoleProgress(std::FILE* out) : out_(out), terminal_(isatty(fileno(out))) {}

ConsoleProgress::~ConsoleProgress() {
    Finish();
}

void ConsoleProgress::Step(std::size_t done, std::size_t total, const std::string& what) {
    if (!terminal_) {
        std::fprintf(out_, "reading %zu/%zu %s\n", done, total, what.c_str());
        return;
    }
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
