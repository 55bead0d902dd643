#pragma once

#include "NoteKey.h"
#include "platform/DocumentView.h"
#include "platform/MessageWindow.h"

#include <QWidget>
#include <string>

class QPlainTextEdit;

// The note pane below the page: shows, starts, stores and deletes the note
// of one picture. All its server traffic is synchronous under the wait
// cursor; while no note is shown the text is read-only.
class CNoteView : public QWidget, public MessageWindow, public DocumentView {
    Q_OBJECT

public:
    static constexpr int kNoteEditId = 102;
    // The text starts this far from the left and top edges and wraps this
    // far before the right one; there is no bottom margin.
    static constexpr int kLeftMargin = 5;
    static constexpr int kTopMargin = 5;
    static constexpr int kRightMargin = 10;

    explicit CNoteView(QWidget* parent = nullptr);
    ~CNoteView() override;

    void OnInitialUpdate() override;
    void OnUpdate(DocumentView* sender, long hint, std::intptr_t hintObject) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    const NoteKey& CurrentNote() const { return currentNote; }
    bool IsNewNote() const { return newNote; }
    QPlainTextEdit* NoteEdit() const { return noteEdit; }
    // Typed text that is not stored yet, with a note shown.
    bool HasUnsavedText() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    LRESULT OnShowNote(const NoteKey& key);
    LRESULT OnNewNote(const NoteKey& key);
    LRESULT OnDeleteNote(const NoteKey& key);
    LRESULT OnSaveChanges();
    // Stores unsaved text before the pane moves to another note; false when
    // it could not be stored and the user chose to keep it.
    bool SaveOrAskToDrop();
    void ShowNoNote();
    void SetNoteText(const QString& text, bool editable);

    QPlainTextEdit* noteEdit = nullptr;
    NoteKey currentNote;
    bool newNote = false;
};
