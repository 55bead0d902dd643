#pragma once

#include "BookModel.h"
#include "BookSource.h"
#include "HtmlToMarkup.h"
#include "StyledMarkup.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace ulklibrary {

// One entry of a book's own table of contents, in reading order.
struct TocEntry {
    std::string title; // UTF-8 (ImportedText)
    std::string path;  // the document it leads to
    std::string fragment;
    int depth = 0; // 0 at the top
};

// What a book is made of, before its documents are read.
struct BookOutline {
    std::string title; // UTF-8 (ImportedText)
    std::string author;
    std::vector<std::string> documents; // in reading order
    // Null when the book brings none: its headings make the contents then.
    std::optional<std::vector<TocEntry>> toc;
};

// Told of each document as it is read and of each picture as it is made.
class ImportProgress {
public:
    virtual ~ImportProgress() = default;
    virtual void Step(std::size_t done, std::size_t total, const std::string& what) = 0;
};

struct ImportReport {
    std::vector<std::string> warnings;
    std::size_t indexWords = 0; // distinct words of the index
};

// Reads the documents of outline from source and makes the book of reader
// pages: page 0 a title page with a link to the first chapter, each document
// starting a page of its own and split at paragraphs into pages of one to
// two screens, links between documents turned into page links, pictures
// decoded, the contents from the outline (or the headings), the index built
// from the text. Throws ImportError on anything that stops the import.
BookData BuildBook(BookSource& source, const BookOutline& outline, ImportProgress* progress,
                   ImportReport& report);

// The distinct words of an index, without regard to case.
std::size_t CountIndexWords(const std::vector<IndexRow>& index);

} // namespace ulklibrary
