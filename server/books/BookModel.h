#pragma once

#include "SharedBitmap.h"

#include <cstdint>
#include <string>
#include <vector>

// The records a book is made of, as the importer builds them and the store
// keeps them. Every text is UTF-8; character offsets count code points.
namespace ulklibrary {

struct ContentsEntry {
    int id = 0;
    int parentId = 0; // 0 = top level
    int page = 0;
    std::string title;
};

struct IndexRow {
    std::string word;
    int page = 0;
    std::string chapter; // title of the chapter holding the page, may be empty
    std::string context; // a little of the text around the word
};

struct PictureRecord {
    int page = 0;
    int number = 0; // 1-based on its page
    std::string caption;
    std::string type = "DIB";
    int smallWidth = 0; // pixels
    int smallHeight = 0;
    int largeWidth = 0;
    int largeHeight = 0;
    // Complete 24-bit Windows bitmap files, shared with the other pictures of
    // the same image.
    SharedBitmap smallBitmap;
    SharedBitmap largeBitmap;
};

struct BookData {
    std::string title;
    std::string author;
    std::vector<std::string> pages; // markup, page 0 first
    bool hasContents = false;
    std::vector<ContentsEntry> contents;
    std::vector<IndexRow> index;
    std::vector<PictureRecord> pictures;
};

// Where the users' highlights and notes of a book go when a new edition
// replaces it.
struct EditionMoves {
    struct PageHighlights {
        std::int64_t user = 0;
        int page = 0;
        std::string records; // the stored form, "start,end,text@@" per record
    };
    struct Note {
        std::int64_t user = 0;
        int page = 0;
        int number = 0;
        std::string text;
    };
    // What had no place in the new edition, kept as it was.
    struct Unplaced {
        std::int64_t user = 0;
        bool note = false; // else a highlight
        int page = 0;      // in the old edition
        int number = 0;    // a note's picture
        int start = 0;     // a highlight's offsets
        int end = 0;
        std::string text;
        std::string caption;
    };
    std::vector<PageHighlights> highlights;
    std::vector<Note> notes;
    std::vector<Unplaced> unplaced;
};

struct BookSummary {
    int id = 0;
    std::string title;
    std::string author;
    int pageCount = 0;
    int pictureCount = 0;
};

} // namespace ulklibrary
