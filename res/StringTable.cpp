/*
 * Serves the program's texts and command prompts by number. The rows stand in a constexpr array,
 * which the compiler checks for repeated numbers. The first lookup decodes the array into a hash
 * of QStrings, and later lookups read that same hash. The prompt functions use the same lookup and
 * then cut the text at its newline, so a number without a row gives an empty string there too, not
 * an error.
 */
#include "StringTable.h"

#include <QHash>
#include <cstddef>
#include <iterator>

namespace {

// Holds a bare pointer instead of a QString so that the rows are compile-time constants; the
// duplicate check below could not run in a static_assert otherwise.
struct StringEntry {
    unsigned id;
    const char* text; // UTF-8
};

// Row order does not matter to a lookup. Placeholders such as %1 are stored and returned as they
// stand, so whoever loads such a text has to fill them in. A command's row needs its newline,
// since the part after it is what TooltipOf returns.
constexpr StringEntry kStrings[] = {
    {IDS_APP_TITLE, "ULKReader"},
    {IDS_IDLE_MESSAGE, "Ready"},
    {IDS_NOT_CONNECTED, "Currently you are not connected to any library. Please, connect to a "
                        "library through the File-Library menu."},
    {IDS_NOT_ENOUGH_MEMORY, "Not enough memory."},
    {IDS_NOTE_NOT_SAVED, "Current note could not be saved. If you continue you will lose your "
                         "changes. Would you like to continue?"},
    {IDS_INVALID_CHARACTERS, "You have entered at least one of the invalid characters ?, + or & in "
                             "the %1 field. Please, remove them."},
    {IDS_NOTE_NOT_DELETED, "Imposible to delete the note. Check the server connection."},
    {IDS_NOTE_NOT_LOADED, "Imposible to get the note. Check the server connection."},
    {IDS_HIGHLIGHTS_NOT_SAVED,
     "Current highlighted text could not be saved. If you continue you will "
     "lose your changes. Would you like to continue?"},

    {IDS_CHANGES_NOT_STORED, "Your changes could not be stored on the library server. They are "
                             "kept: check the connection and save again."},
    {IDS_PICTURES_LEFT_OUT,
     "The strip shows the first %1 of this page's %2 pictures (%3 left out)."},

    {IDS_PAGE_NOT_LOADED, "The page could not be loaded: %1"},
    {IDS_HIGHLIGHTS_NOT_LOADED, "The highlights of this page could not be loaded: %1"},
    {IDS_REASON_TIMED_OUT, "the library did not answer in time."},
    {IDS_REASON_STALLED, "the library stopped answering."},
    {IDS_REASON_CLOSED_EARLY, "the connection closed before the whole reply had arrived."},
    {IDS_REASON_UNREACHABLE, "the library could not be reached."},
    {IDS_REASON_STATUS, "the library answered with an error (status %1)."},
    {IDS_REASON_NOT_FOUND, "the library does not have it (status 404)."},
    {IDS_REASON_REDIRECT, "the library sent the reader elsewhere (status %1), and the reader "
                          "follows no redirects."},
    {IDS_REASON_TOO_LARGE, "the reply is larger than the reader accepts."},
    {IDS_REASON_UNREADABLE, "the library's reply could not be read."},
    {IDS_REASON_NOT_OPENED, "the request could not be made."},
    {IDS_PICTURES_NOT_LOADED, "The pictures of this page could not be loaded: %1"},
    {IDS_PICTURE_NOT_LOADED, "A picture of this page could not be loaded: %1"},
    {IDS_THIS_PICTURE_NOT_LOADED, "This picture could not be loaded: %1"},
    {IDS_LARGE_PICTURE_NOT_LOADED, "The picture of the large view could not be loaded: %1"},
    {IDS_REASON_NOT_HEADER_SIZE, "the picture is not the size the page's picture list gives."},
    {IDS_PICTURES_LIST_CUT, "The strip shows the first %1 of this page's pictures: the list was "
                            "longer than the reader accepts and was cut after %2 of them."},
    {IDS_PICTURES_OVER_BUDGET, "Some pictures of this page are not shown: together they would "
                               "take more memory than the strip allows."},
    {IDS_TOO_MANY_ATTEMPTS_RETRY_IN, "too many attempts; try again in %1 seconds"},
    {IDS_TOO_MANY_ATTEMPTS_RETRY_LATER, "too many attempts; try again later"},
    {IDS_CONTENTS_REPLY_CUT, "The library sent more contents than the reader takes in: only the "
                             "first %1 entries are shown."},
    {IDS_INDEX_REPLY_CUT, "The library sent more index rows than the reader takes in at once: "
                          "only the first %1 of them are listed."},
    {IDS_CONTENTS_NOT_LOADED, "The contents could not be loaded: %1"},
    {IDS_INDEX_NOT_LOOKED_UP, "The word could not be looked up in the index: %1"},
    {IDS_TEXT_NOT_SEARCHED, "The text could not be searched for: %1"},

    {ID_CONNECT_TO_LIBRARY, "Connect to an ULK library\nConnect"},
    {ID_GO_TO_HOME_PAGE, "Go to library home page\nHome page"},
    {ID_SAVE_NOTE, "Save the active note\nSave"},
    {ID_FILE_PRINT, "Print the active document\nPrint"},
    {ID_APP_EXIT, "Quit the application; prompts to save documents\nExit"},
    {ID_EDIT_UNDO, "Undo the last action\nUndo"},
    {ID_EDIT_CUT, "Cut the selection and put it on the Clipboard\nCut"},
    {ID_EDIT_COPY, "Copy the selection and put it on the Clipboard\nCopy"},
    {ID_EDIT_PASTE, "Insert Clipboard contents\nPaste"},
    {ID_EDIT_FIND, "Find the specified text\nFind"},
    {ID_VIEW_CONTENTS, "Show the book's contents\nContents"},
    {ID_VIEW_INDEX, "Show the book's index\nIndex"},
    {ID_VIEW_BOOK_INFO, "Show the book's information\nInfo"},
    {ID_VIEW_NOTES, "Show or hide note view\nNote View"},
    {ID_BOOK_INFORMATION, "Show book information\nInformation"},
    {ID_PREVIOUS_PAGE, "Go to the previous page\nPrevious Page"},
    {ID_NEXT_PAGE, "Go to the next page\nNext Page"},
    {ID_PAGE_BOX, "Page Number\nPage Number"},
    {ID_HIGHLIGHT_TEXT, "Highlight Text\nHighlight Text"},
    {ID_APP_ABOUT, "Display program information, version number and copyright\nAbout"},
    // The platform's own prompts for its standard commands.
    {ID_FILE_NEW, "Create a new document\nNew"},
    {ID_FILE_OPEN, "Open an existing document\nOpen"},
    {ID_FILE_SAVE, "Save the active document\nSave"},
    {ID_NEXT_PANE, "Switch to the next window pane\nNext Pane"},
    {ID_PREV_PANE, "Switch back to the previous window pane\nPrevious Pane"},
};

// Two strings under one number would hide one of them: the table is written
// by hand, in parallel, so the compiler checks it.
constexpr bool IdsAreDistinct() {
    // Each row is compared only with the rows after it, so no row meets itself and no pair is
    // tested twice: three rows give 0-1, 0-2 and 1-2. The quadratic cost is paid while compiling,
    // not at run time.
    for (std::size_t i = 0; i < std::size(kStrings); ++i)
        for (std::size_t j = i + 1; j < std::size(kStrings); ++j)
            if (kStrings[i].id == kStrings[j].id)
                return false;
    return true;
}
// QHash::insert replaces the value of a key it already has, so without this check the later of two
// rows would silently win. A number of ResourceId that has no row is not noticed here; it loads as
// an empty text.
static_assert(IdsAreDistinct(), "two strings of the table share a number");

// The local static is built on the first call, so a lookup made while other static objects are
// being constructed still finds a filled table. The language makes other threads wait for that
// construction, and the hash is const afterwards.
const QHash<unsigned, QString>& Table() {
    static const QHash<unsigned, QString> table = [] {
        QHash<unsigned, QString> strings;
        // Room for every row up front keeps the hash from growing and rehashing during the
        // inserts.
        strings.reserve(static_cast<qsizetype>(std::size(kStrings)));
        for (const StringEntry& entry : kStrings)
            strings.insert(entry.id, QString::fromUtf8(entry.text));
        return strings;
    }();
    return table;
}

} // namespace

// value() gives an empty QString for an unknown id and adds nothing to the table. The result
// shares its data with the table's copy until one is changed, so filling in a placeholder leaves
// the table as it was.
QString LoadStringResource(unsigned id) {
    return Table().value(id);
}

// Takes field 0 of the newline-separated text: ID_EDIT_PASTE gives "Insert Clipboard contents". A
// text without a newline comes back whole, as "Ready" does for IDS_IDLE_MESSAGE.
QString StatusPromptOf(unsigned commandId) {
    return LoadStringResource(commandId).section(QLatin1Char('\n'), 0, 0);
}

// Takes field 1, so ID_EDIT_PASTE gives "Paste". A text without a newline has no such field and
// gives an empty string.
QString TooltipOf(unsigned commandId) {
    return LoadStringResource(commandId).section(QLatin1Char('\n'), 1, 1);
}
