#pragma once

#include "BookBuilder.h"

#include <cstdio>
#include <filesystem>
#include <string>

namespace ulklibrary {

// Reads the book at source, whichever form it has: a book folder (with
// book.txt), an EPUB file, or a folder of HTML files. Warnings and notes go
// to report. Throws ImportError when the book cannot be imported.
BookData ReadBook(const std::filesystem::path& source, ImportProgress* progress,
                  ImportReport& report);

// A progress bar on a terminal; nothing otherwise.
class ConsoleProgress : public ImportProgress {
public:
    explicit ConsoleProgress(std::FILE* out);
    ~ConsoleProgress() override;
    void Step(std::size_t done, std::size_t total, const std::string& what) override;
    // Ends the bar's line, so that what follows starts on a fresh one.
    void Finish();

private:
    std::FILE* out_;
    bool terminal_;
    bool drawn_ = false;
};

} // namespace ulklibrary
