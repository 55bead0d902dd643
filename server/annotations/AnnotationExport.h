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
        std::string prefix; // up to 32 characters of the page's text before text
        std::string suffix; // and after it
        std::string chapter;
        std::vector<std::string> sections; // contents titles, top level down
    };
    struct Note {
        int book = 0;
        int page = 0;
        int picture = 0; // 1-based on its page
        std::string caption;
        std::string text;
        std::string chapter;
        std::vector<std::string> sections;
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

// For people: a heading per book and per contents entry, nested as the
// contents are, each highlight and note quoted under the deepest entry that
// holds it.
std::string AnnotationsMarkdown(const AnnotationSet& annotations);

// For other tools: a W3C Web Annotation collection (JSON-LD) with one
// annotation per highlight (motivation "highlighting", a text position and a
// text quote selector with the text round it) and per note (motivation "commenting", a textual
// body, the picture as target). What a new edition had no place for comes
// last, with an id but no place.
std::string AnnotationsJson(const AnnotationSet& annotations);

} // namespace ulklibrary
