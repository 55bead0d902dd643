#pragma once

#include <QString>

// Resource numbers shared by menus, toolbar, accelerators and the string
// table. Command ids double as the ids of their status prompts.
enum ResourceId : unsigned {
    IDR_MAINFRAME = 128, // menu, toolbar, accelerators, icon and document string
    IDD_ABOUTBOX = 100,

    ID_PREVIOUS_PAGE = 32771,
    ID_PAGE_BOX = 32772,
    ID_NEXT_PAGE = 32773,
    ID_CONNECT_TO_LIBRARY = 32774,
    ID_BOOK_INFORMATION = 32775,
    ID_HIGHLIGHT_TEXT = 32776,
    ID_VIEW_CONTENTS = 32779,
    ID_VIEW_INDEX = 32780,
    ID_PRINT_CONTENTS_SETUP = 32782,
    ID_VIEW_BOOK_INFO = 32783,
    ID_SAVE_NOTE = 32784,
    ID_VIEW_NOTES = 32786,
    ID_GO_TO_HOME_PAGE = 32788,
    ID_VIEW_AUTHOR_INFO = 32790,

    ID_FILE_NEW = 57600,
    ID_FILE_OPEN = 57601,
    ID_FILE_SAVE = 57603,
    ID_FILE_PRINT = 57607,
    ID_EDIT_COPY = 57634,
    ID_EDIT_CUT = 57635,
    ID_EDIT_FIND = 57636,
    ID_EDIT_PASTE = 57637,
    ID_EDIT_UNDO = 57643,
    ID_APP_ABOUT = 57664,
    ID_APP_EXIT = 57665,
    ID_HELP_FINDER = 57670,
    ID_NEXT_PANE = 57680,
    ID_PREV_PANE = 57681,

    IDS_APP_TITLE = 57344,
    IDS_IDLE_MESSAGE = 57345,
    IDS_NOT_CONNECTED = 61204,
    IDS_NOT_ENOUGH_MEMORY = 61205,
    IDS_NOTE_NOT_SAVED = 61207,
    IDS_INVALID_CHARACTERS = 61208,
    IDS_NOTE_NOT_DELETED = 61211,
    IDS_NOTE_NOT_LOADED = 61212,
    IDS_HIGHLIGHTS_NOT_SAVED = 61213,
    IDS_CHANGES_NOT_STORED = 61220, // the Save command could not store everything
    IDS_PICTURES_LEFT_OUT = 61230,  // a page lists more pictures than the strip shows

    // What went wrong with a download, in the status bar: a subject with %1
    // for one of the reasons below.
    IDS_PAGE_NOT_LOADED = 61221,
    IDS_HIGHLIGHTS_NOT_LOADED = 61222,
    IDS_REASON_TIMED_OUT = 61223,
    IDS_REASON_STALLED = 61224,
    IDS_REASON_CLOSED_EARLY = 61225,
    IDS_REASON_UNREACHABLE = 61226,
    IDS_REASON_STATUS = 61227, // %1: the status
    IDS_REASON_NOT_FOUND = 61228,
    IDS_REASON_REDIRECT = 61229, // %1: the status
    IDS_REASON_TOO_LARGE = 61236,
    IDS_REASON_UNREADABLE = 61231,
    IDS_REASON_NOT_OPENED = 61232,
    // The picture strip's subjects, with %1 for one of the reasons above.
    IDS_PICTURES_NOT_LOADED = 61250,      // the page's picture list
    IDS_PICTURE_NOT_LOADED = 61251,       // the first small picture of a page that failed
    IDS_THIS_PICTURE_NOT_LOADED = 61252,  // a failed thumbnail's own tooltip
    IDS_LARGE_PICTURE_NOT_LOADED = 61253, // the picture of the large view
    IDS_REASON_NOT_HEADER_SIZE = 61270,   // a small picture unlike its header line's size
    IDS_PICTURES_LIST_CUT = 61271,        // a page's picture list cut at the reply's limit
    IDS_PICTURES_OVER_BUDGET = 61272,     // the strip's bitmaps would pass its memory budget
    // A login the library holds back after too many failed ones; %1: seconds.
    IDS_TOO_MANY_ATTEMPTS_RETRY_IN = 61233,
    IDS_TOO_MANY_ATTEMPTS_RETRY_LATER = 61235,
    IDS_CONTENTS_REPLY_CUT = 61240, // the last row of a contents tree cut at its limits
    IDS_INDEX_REPLY_CUT = 61241,    // an index lookup whose reply was cut at its limits
    // The book sheet's requests that failed, in a box, with %1 for one of
    // the reasons above.
    IDS_CONTENTS_NOT_LOADED = 61260,
    IDS_INDEX_NOT_LOOKED_UP = 61261,
    IDS_TEXT_NOT_SEARCHED = 61262,
};

// The text of a string resource; empty for an id the table does not hold.
QString LoadStringResource(unsigned id);

// A command's prompt is "status text\ntooltip"; these split it.
QString StatusPromptOf(unsigned commandId);
QString TooltipOf(unsigned commandId);
