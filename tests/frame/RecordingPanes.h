/*
 * Replaces the frame's three panes with subclasses that write each message and document update
 * into one shared PaneLog and do not pass them on to their base classes. RecordingPanes supplies
 * the functions with which the frame makes them. A test sets the answers in the log, acts on the
 * frame, then reads the entries back; because all three write to one list, the order across panes
 * can be checked. The panes keep a reference to the log, so it has to outlive them.
 */
#pragma once

#include "frame/CMainFrame.h"
#include "notes/CNoteView.h"
#include "notes/NoteKey.h"
#include "page/CHTMLTextView.h"
#include "page/FixedTextMeasurer.h"
#include "pictures/CPictureView.h"

#include <QString>
#include <memory>
#include <vector>

// What the frame told its panes, in the order it told them, across all three.
struct PaneLog {
    struct Entry {
        QString pane;
        UINT message = 0; // 0 for a document update
        WPARAM wParam = 0;
        LPARAM lParam = 0;
        long hint = 0;
        std::intptr_t hintObject = 0;
    };
    std::vector<Entry> entries;
    // What the panes answer WM_SAVE_CHANGES: nonzero nothing lost, 0 a loss.
    LRESULT pageTextSaveAnswer = 1;
    LRESULT noteSaveAnswer = 1;
    LRESULT pictureAnswer = 1;
    LRESULT noteAnswer = 1;
    NoteKey lastNoteKey; // copied from the last note message's wParam

    // Returns copies, so a result stays usable after entries is cleared or grows.
    std::vector<Entry> Messages(UINT message) const {
        std::vector<Entry> found;
        for (const Entry& entry : entries) {
            if (entry.message == message) {
                found.push_back(entry);
            }
        }
        return found;
    }
    std::vector<Entry> Updates() const { return Messages(0); }
};

class RecordingPageText : public CHTMLTextView {
public:
    RecordingPageText(QWidget* parent, PaneLog& log)
        : CHTMLTextView(parent, std::make_unique<FixedTextMeasurer>()), log_(log) {}
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        log_.entries.push_back({QStringLiteral("pageText"), message, wParam, lParam});
        // Messages other than the save request are answered with 0, whatever the log holds.
        return message == WM_SAVE_CHANGES ? log_.pageTextSaveAnswer : 0;
    }
    void OnUpdate(DocumentView*, long hint, std::intptr_t hintObject) override {
        log_.entries.push_back({QStringLiteral("pageText"), 0, 0, 0, hint, hintObject});
    }

private:
    PaneLog& log_;
};

class RecordingNote : public CNoteView {
public:
    RecordingNote(QWidget* parent, PaneLog& log) : CNoteView(parent), log_(log) {}
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        log_.entries.push_back({QStringLiteral("note"), message, wParam, lParam});
        // Only for these three is wParam taken as a pointer to a NoteKey, which must be alive
        // during the call; copying it keeps the key readable afterwards.
        if (message == WM_SHOW_NOTE || message == WM_NEW_NOTE || message == WM_DELETE_NOTE) {
            log_.lastNoteKey = *reinterpret_cast<const NoteKey*>(wParam);
        }
        return message == WM_SAVE_CHANGES ? log_.noteSaveAnswer : log_.noteAnswer;
    }
    void OnUpdate(DocumentView*, long hint, std::intptr_t hintObject) override {
        log_.entries.push_back({QStringLiteral("note"), 0, 0, 0, hint, hintObject});
    }

private:
    PaneLog& log_;
};

class RecordingPictures : public CPictureView {
public:
    RecordingPictures(QWidget* parent, PaneLog& log) : CPictureView(parent), log_(log) {}
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        log_.entries.push_back({QStringLiteral("pictures"), message, wParam, lParam});
        // One answer serves all messages here, WM_SAVE_CHANGES included.
        return log_.pictureAnswer;
    }
    void OnUpdate(DocumentView*, long hint, std::intptr_t hintObject) override {
        log_.entries.push_back({QStringLiteral("pictures"), 0, 0, 0, hint, hintObject});
    }

private:
    PaneLog& log_;
};

inline MainFramePanes RecordingPanes(PaneLog& log) {
    // Nothing here deletes the new panes: each belongs to its Qt parent, which does so.
    return {[&log](QWidget* parent) { return new RecordingPageText(parent, log); },
            [&log](QWidget* parent) { return new RecordingNote(parent, log); },
            [&log](QWidget* parent) { return new RecordingPictures(parent, log); }};
}
