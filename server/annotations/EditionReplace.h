#pragma once

#include "server/books/BookModel.h"

#include <cstddef>
#include <string>
#include <vector>

namespace ulklibrary {

class Database;

struct ReplaceReport {
    std::size_t highlights = 0;
    std::size_t placedHighlights = 0;
    std::size_t notes = 0;
    std::size_t movedNotes = 0;
    std::vector<std::string> unplaced; // one line each, for the user
};

// Reads book's old edition and its users' highlights and notes from
// database and says where they go in newBook: every highlight re-anchored
// by its text and the context round it on the old page, every note moved
// with its picture (matched by image, then caption). What finds no place is
// kept aside, never deleted.
EditionMoves PlanEditionMoves(Database& database, int book, const BookData& newBook,
                              ReplaceReport& report);

} // namespace ulklibrary
