#include "StringTable.h"

#include <QHash>

namespace {

const QHash<unsigned, QString>& Table() {
    static const QHash<unsigned, QString> table{
        {IDS_APP_TITLE, QStringLiteral("ULKReader")},
        {IDS_IDLE_MESSAGE, QStringLiteral("Ready")},
        {IDS_NOT_CONNECTED,
         QStringLiteral("Currently you are not connected to any library. Please, connect to a "
                        "library through the File-Library menu.")},
        {IDS_NOT_ENOUGH_MEMORY, QStringLiteral("Not enough memory.")},
        {IDS_NOTE_NOT_SAVED,
         QStringLiteral("Current note could not be saved. If you continue you will lose your "
                        "changes. Would you like to continue?")},
        {IDS_INVALID_CHARACTERS,
         QStringLiteral("You have entered at least one of the invalid characters ?, + or & in "
                        "the %1 field. Please, remove them.")},
        {IDS_NOTE_NOT_DELETED,
         QStringLiteral("Imposible to delete the note. Check the server connection.")},
        {IDS_NOTE_NOT_LOADED,
         QStringLiteral("Imposible to get the note. Check the server connection.")},
        {IDS_HIGHLIGHTS_NOT_SAVED,
         QStringLiteral("Current highlighted text could not be saved. If you continue you will "
                        "lose your changes. Would you like to continue?")},

        {IDS_CHANGES_NOT_STORED,
         QStringLiteral("Your changes could not be stored on the library server. They are "
                        "kept: check the connection and save again.")},
        {IDS_PICTURES_LEFT_OUT,
         QStringLiteral("The strip shows the first %1 of this page's %2 pictures (%3 left out).")},

        {IDS_PAGE_NOT_LOADED, QStringLiteral("The page could not be loaded: %1")},
        {IDS_HIGHLIGHTS_NOT_LOADED,
         QStringLiteral("The highlights of this page could not be loaded: %1")},
        {IDS_REASON_TIMED_OUT, QStringLiteral("the library did not answer in time.")},
        {IDS_REASON_STALLED, QStringLiteral("the library stopped answering.")},
        {IDS_REASON_CLOSED_EARLY,
         QStringLiteral("the connection closed before the whole reply had arrived.")},
        {IDS_REASON_UNREACHABLE, QStringLiteral("the library could not be reached.")},
        {IDS_REASON_STATUS, QStringLiteral("the library answered with an error (status %1).")},
        {IDS_REASON_NOT_FOUND, QStringLiteral("the library does not have it (status 404).")},
        {IDS_REASON_REDIRECT,
         QStringLiteral("the library sent the reader elsewhere (status %1), and the reader "
                        "follows no redirects.")},
        {IDS_REASON_TOO_LARGE, QStringLiteral("the reply is larger than the reader accepts.")},
        {IDS_REASON_UNREADABLE, QStringLiteral("the library's reply could not be read.")},
        {IDS_REASON_NOT_OPENED, QStringLiteral("the request could not be made.")},
        {IDS_PICTURES_NOT_LOADED,
         QStringLiteral("The pictures of this page could not be loaded: %1")},
        {IDS_PICTURE_NOT_LOADED, QStringLiteral("A picture of this page could not be loaded: %1")},
        {IDS_THIS_PICTURE_NOT_LOADED, QStringLiteral("This picture could not be loaded: %1")},
        {IDS_LARGE_PICTURE_NOT_LOADED,
         QStringLiteral("The picture of the large view could not be loaded: %1")},
        {IDS_TOO_MANY_ATTEMPTS_RETRY_IN,
         QStringLiteral("too many attempts; try again in %1 seconds")},
        {IDS_TOO_MANY_ATTEMPTS_RETRY_LATER, QStringLiteral("too many attempts; try again later")},
        {IDS_CONTENTS_REPLY_CUT,
         QStringLiteral("The library sent more contents than the reader takes in: only the "
                        "first %1 entries are shown.")},
        {IDS_INDEX_REPLY_CUT,
         QStringLiteral("The library sent more index rows than the reader takes in at once: "
                        "only the first %1 of them are listed.")},

        {ID_CONNECT_TO_LIBRARY, QStringLiteral("Connect to an ULK library\nConnect")},
        {ID_GO_TO_HOME_PAGE, QStringLiteral("Go to library home page\nHome page")},
        {ID_SAVE_NOTE, QStringLiteral("Save the active note\nSave")},
        {ID_FILE_PRINT, QStringLiteral("Print the active document\nPrint")},
        {ID_APP_EXIT, QStringLiteral("Quit the application; prompts to save documents\nExit")},
        {ID_EDIT_UNDO, QStringLiteral("Undo the last action\nUndo")},
        {ID_EDIT_CUT, QStringLiteral("Cut the selection and put it on the Clipboard\nCut")},
        {ID_EDIT_COPY, QStringLiteral("Copy the selection and put it on the Clipboard\nCopy")},
        {ID_EDIT_PASTE, QStringLiteral("Insert Clipboard contents\nPaste")},
        {ID_EDIT_FIND, QStringLiteral("Find the specified text\nFind")},
        {ID_VIEW_CONTENTS, QStringLiteral("Show the book's contents\nContents")},
        {ID_VIEW_INDEX, QStringLiteral("Show the book's index\nIndex")},
        {ID_VIEW_BOOK_INFO, QStringLiteral("Show the book's information\nInfo")},
        {ID_VIEW_NOTES, QStringLiteral("Show or hide note view\nNote View")},
        {ID_BOOK_INFORMATION, QStringLiteral("Show book information\nInformation")},
        {ID_PREVIOUS_PAGE, QStringLiteral("Go to the previous page\nPrevious Page")},
        {ID_NEXT_PAGE, QStringLiteral("Go to the next page\nNext Page")},
        {ID_PAGE_BOX, QStringLiteral("Page Number\nPage Number")},
        {ID_HIGHLIGHT_TEXT, QStringLiteral("Highlight Text\nHighlight Text")},
        {ID_APP_ABOUT,
         QStringLiteral("Display program information, version number and copyright\nAbout")},
        // The platform's own prompts for its standard commands.
        {ID_FILE_NEW, QStringLiteral("Create a new document\nNew")},
        {ID_FILE_OPEN, QStringLiteral("Open an existing document\nOpen")},
        {ID_FILE_SAVE, QStringLiteral("Save the active document\nSave")},
        {ID_NEXT_PANE, QStringLiteral("Switch to the next window pane\nNext Pane")},
        {ID_PREV_PANE, QStringLiteral("Switch back to the previous window pane\nPrevious Pane")},
    };
    return table;
}

} // namespace

QString LoadStringResource(unsigned id) {
    return Table().value(id);
}

QString StatusPromptOf(unsigned commandId) {
    return LoadStringResource(commandId).section(QLatin1Char('\n'), 0, 0);
}

QString TooltipOf(unsigned commandId) {
    return LoadStringResource(commandId).section(QLatin1Char('\n'), 1, 1);
}
