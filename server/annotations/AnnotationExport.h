#pragma once

#include "server/store/StoreLocation.h"

#include <optional>
#include <string>
#include <vector>

namespace ulklibrary {

class LibraryStore;

// One user's highlights and notes, gathered for export. Texts are UTF-8.
struct AnnotationSet {
    struct Highlight {
        int book = 0;
        int page = 0;
        int start = 0; // character offsets on the page, as the reader counts
        int end = 0;
        std::string text;
        std::string chapter;
    };
    struct Note {
        int book = 0;
        int page = 0;
        int picture = 0; // 1-based on its page
        std::string caption;
        std::string text;
        std::string chapter;
    };
    // Kept from an older edition of the book that had no place for it.
    struct Unplaced {
        bool note = false; // else a highlight
        int page = 0;      // of the old edition
        int picture = 0;
        int start = 0;
        int end = 0;
        std::string text;
        std::string caption;
    };
    struct Book {
        int id = 0;
        std::string title;
        std::string author;
        std::vector<Highlight> highlights; // by page, then offset
        std::vector<Note> notes;           // by page, then picture
        std::vector<Unplaced> unplaced;    // in the order they were set aside
    };
    std::string user;
    std::vector<Book> books; // by number; only books with annotations
};

// Every highlight and note of user in the library at location (of one book
// when book is given). Throws StoreError for a missing user or book.
AnnotationSet CollectAnnotations(LibraryStore& store, const StoreLocation& location,
                                 const std::string& user, std::optional<int> book);

// For people: a heading per book and chapter, each highlight and note quoted.
std::string AnnotationsMarkdown(const AnnotationSet& annotations);

// For other tools: a W3C Web Annotation collection (JSON-LD) with one
// annotation per highlight (motivation "highlighting", a text position and a
// text quote selector) and per note (motivation "commenting", a textual
// body, the picture as target).
std::string AnnotationsJson(const AnnotationSet& annotations);

} // namespace ulklibrary
