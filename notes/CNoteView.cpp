/*
 * Moves notes between the server and one edit control in answer to window messages. currentNote,
 * newNote and the document's modified flag together tell what is on display and whether it still
 * needs storing. Showing or starting another note first settles the old text through
 * SaveOrAskToDrop, and only then replaces key and text. Requests are synchronous, so a handler's
 * return value is already the outcome: 1 for done, 0 for not.
 */
#include "CNoteView.h"

#include "NoteEditControl.h"
#include "NoteText.h"
#include "net/LibraryUrls.h"
#include "net/ServerRequest.h"
#include "net/ServerRequestLayer.h"
#include "platform/MessageBox.h"
#include "platform/WaitCursor.h"
#include "res/StringTable.h"
#include "session/SessionState.h"

#include <QPlainTextEdit>
#include <QResizeEvent>
#include <memory>

namespace {

// wParam carries the address of the sender's NoteKey, which has to stay valid until the message
// returns.
const NoteKey* KeyOf(WPARAM wParam) {
    return reinterpret_cast<const NoteKey*>(wParam);
}

} // namespace

CNoteView::CNoteView(QWidget* parent) : QWidget(parent) {
    auto* edit = new NoteEditControl(this);
    noteEdit = edit;
    noteEdit->setObjectName(QStringLiteral("noteEdit"));
    noteEdit->setProperty("controlId", kNoteEditId);
    noteEdit->setAccessibleName(tr("Note"));
    noteEdit->setFrameShape(QFrame::NoFrame);
    noteEdit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    noteEdit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    noteEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Qt's own document margin would add to the formatting margins, and the text would start
    // further in than kLeftMargin and kTopMargin.
    noteEdit->document()->setDocumentMargin(0);
    edit->SetFormattingMargins(kLeftMargin, kTopMargin, kRightMargin, 0);
    noteEdit->setGeometry(0, 0, 50, 50);
    noteEdit->setReadOnly(true);
}

CNoteView::~CNoteView() {
    ReleaseHandle();
}

bool CNoteView::HasUnsavedText() const {
    // ShowNoNote resets only the page of the key, so the page alone decides whether a note is
    // shown.
    return currentNote.page != NO_NOTE && noteEdit->document()->isModified();
}

void CNoteView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    noteEdit->setGeometry(0, 0, event->size().width(), event->size().height());
}

void CNoteView::OnInitialUpdate() {
    noteEdit->setReadOnly(true);
}

void CNoteView::OnUpdate(DocumentView*, long, std::intptr_t hintObject) {
    if (hintObject == 0)
        return;
    // The page changed: typed text is stored as a save would store it, and
    // dropped only when that fails and the user agrees. Kept, it stays open
    // under its own key, so a later save still stores it on its own page.
    if (!SaveOrAskToDrop())
        return;
    // After an emptied note was deleted by the save, the pane is already clear and this changes
    // nothing.
    ShowNoNote();
}

LRESULT CNoteView::WindowProc(UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_SHOW_NOTE:
        return KeyOf(wParam) != nullptr ? OnShowNote(*KeyOf(wParam)) : 0;
    case WM_NEW_NOTE:
        return KeyOf(wParam) != nullptr ? OnNewNote(*KeyOf(wParam)) : 0;
    case WM_DELETE_NOTE:
        return KeyOf(wParam) != nullptr ? OnDeleteNote(*KeyOf(wParam)) : 0;
    case WM_SAVE_CHANGES:
        return OnSaveChanges();
    default:
        return 0;
    }
}

bool CNoteView::SaveOrAskToDrop() {
    if (OnSaveChanges() != 0)
        return true;
    // No is the default button, so a hasty Enter keeps the text.
    return ShowMessageBox(this, IDS_NOTE_NOT_SAVED, MB_YESNO | MB_ICONERROR | MB_DEFBUTTON2) ==
           IDYES;
}

LRESULT CNoteView::OnSaveChanges() {
    if (!HasUnsavedText())
        return 1;
    const std::string text = NoteTextToBytes(noteEdit->toPlainText());
    // Emptied text is a deletion: OnShowNote takes an empty body for a failed fetch, so a note
    // stored empty could not be opened again.
    if (text.empty())
        return OnDeleteNote(currentNote);

    const WaitCursor wait;
    const SessionState& session = Session();
    ServerRequest request;
    request.url = newNote
                      ? FormatAddNoteUrl(session.userName, session.password, currentNote.book,
                                         currentNote.page, currentNote.index)
                      : FormatReplaceNoteUrl(session.userName, session.password, currentNote.book,
                                             currentNote.page, currentNote.index);
    request.SetPostText(text.c_str(), static_cast<std::int32_t>(text.size()));
    if (SendServerRequest(&request) != RequestOk)
        return 0;
    // The server now has the note, so the next save must replace it, not add it. A failed request
    // returns before this and leaves the text marked unsaved for another try.
    newNote = false;
    noteEdit->document()->setModified(false);
    return 1;
}

LRESULT CNoteView::OnShowNote(const NoteKey& key) {
    // Asking for the note already open must not fetch it again, which would overwrite text being
    // typed.
    if (key == currentNote)
        return 1;
    if (!SaveOrAskToDrop())
        return 0;

    const WaitCursor wait;
    const SessionState& session = Session();
    ServerRequest request;
    request.url =
        FormatGetNoteUrl(session.userName, session.password, key.book, key.page, key.index);
    request.bodyKind = BodyText;
    const RequestResult result = SendServerRequest(&request);
    const std::unique_ptr<char[]> body = request.TakeTextBody();
    // A stored note is never empty: an empty body is a failed fetch.
    if (result != RequestOk || !body || body[0] == '\0') {
        ShowMessageBox(this, IDS_NOTE_NOT_LOADED);
        return 0;
    }
    const QString text = NoteTextFromBytes(std::string(body.get()));
    // The key changes only after a successful fetch, so that a failed one leaves the pane's text
    // under the key it belongs to.
    currentNote = key;
    newNote = false;
    SetNoteText(text, true);
    return 1;
}

LRESULT CNoteView::OnNewNote(const NoteKey& key) {
    if (!SaveOrAskToDrop())
        return 0;
    // Set after the save, which needs the old note's key and flag to choose its URL. Nothing is
    // sent for the new note until text is typed and saved.
    newNote = true;
    currentNote = key;
    SetNoteText(QString(), true);
    return 1;
}

LRESULT CNoteView::OnDeleteNote(const NoteKey& key) {
    const WaitCursor wait;
    const SessionState& session = Session();
    ServerRequest request;
    request.url =
        FormatDeleteNoteUrl(session.userName, session.password, key.book, key.page, key.index);
    if (SendServerRequest(&request) != RequestOk) {
        ShowMessageBox(this, IDS_NOTE_NOT_DELETED);
        return 0;
    }
    // Saving an emptied note passes currentNote itself as key, so key changes with ShowNoNote and
    // must not be read afterwards.
    if (key == currentNote)
        ShowNoNote();
    return 1;
}

void CNoteView::ShowNoNote() {
    currentNote.page = NO_NOTE;
    SetNoteText(QString(), false);
}

void CNoteView::SetNoteText(const QString& text, bool editable) {
    noteEdit->setPlainText(text);
    // Text just put in counts as stored; later edits make HasUnsavedText true.
    noteEdit->document()->setModified(false);
    noteEdit->setReadOnly(!editable);
}
