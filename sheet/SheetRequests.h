#pragma once

#include "net/ServerRequest.h"

#include <cstdint>
#include <string>
#include <string_view>

class QString;
class QWidget;

// What the contents, find and index pages share: one GET with a text reply,
// made directly on the user-interface thread and waited for, and the main
// window sent to a page.

// Fills the record as a GET of text that no window hears of and no page
// change makes stale, and runs it.
RequestResult RequestLibraryText(ServerRequest& request, std::string url);

// The same for a reply of rows (contents, index): one longer than
// kSheetReplyBytes is cut there instead of failing, and the record says so
// (textCut); the readers then leave out its last, partial row.
RequestResult RequestLibraryRows(ServerRequest& request, std::string url);

// The reply text of a request that succeeded.
std::string_view ReplyText(const ServerRequest& request);

// True for RequestOk. Otherwise tells the user in an OK message box:
// notFoundMessage for the server's "no" (404); "Error when connect to the
// library" when there is no connection to it (not connected, or the library
// could not be reached); for every other failure, the subject (a string of
// the table with %1, e.g. IDS_CONTENTS_NOT_LOADED) with the reason the
// record gives (RequestFailureText).
bool RequestSucceeded(QWidget* owner, const ServerRequest& request, RequestResult result,
                      unsigned failureSubjectId, const QString& notFoundMessage);

// The server's "no" to a find or an index lookup, with the text as typed.
QString TextNotFoundMessage(const QString& text);

// Posts WM_GOTO_PAGE to the main window: that page of the current book. The
// sheet stays open; the main window moves once the handler has returned.
void PostGoToPage(std::int32_t page);
