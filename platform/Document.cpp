/*
 * Keeps a document's views, path and modified flag in step with its file. Opening and saving pass
 * a stream to the derived class's Serialize, and the path and flag change only after the file step
 * has succeeded. Views are held as plain pointers and are not deleted here.
 */
#include "Document.h"

#include "DocumentView.h"

#include <QDataStream>
#include <QFile>
#include <QSaveFile>
#include <algorithm>

void Document::AddView(DocumentView* view) {
    views_.push_back(view);
}

void Document::RemoveView(DocumentView* view) {
    std::erase(views_, view);
}

void Document::UpdateAllViews(DocumentView* sender, long hint, std::intptr_t hintObject) {
    // A copy: an update may add or remove views.
    const std::vector<DocumentView*> views = views_;
    for (DocumentView* view : views) {
        // Looks in the live list again because an earlier OnUpdate may have removed this view, and
        // its pointer may no longer be valid. Views added during the loop are not called.
        if (view != sender && std::find(views_.begin(), views_.end(), view) != views_.end()) {
            view->OnUpdate(sender, hint, hintObject);
        }
    }
}

void Document::SendInitialUpdate() {
    const std::vector<DocumentView*> views = views_;
    for (DocumentView* view : views) {
        view->OnInitialUpdate();
    }
}

bool Document::OnNewDocument() {
    DeleteContents();
    pathName_.clear();
    modified_ = false;
    return true;
}

bool Document::OnOpenDocument(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        lastFileError_ = QStringLiteral("Cannot open %1: %2.").arg(path, file.errorString());
        return false;
    }
    // Cleared only once the file is open, so a failed open leaves the current contents in place.
    DeleteContents();
    QDataStream stream(&file);
    Serialize(stream, false);
    pathName_ = path;
    modified_ = false;
    return true;
}

bool Document::OnSaveDocument(const QString& path) {
    // Written to a temporary file and renamed, so a failed save never leaves
    // a truncated file behind.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        lastFileError_ = QStringLiteral("Cannot save %1: %2.").arg(path, file.errorString());
        return false;
    }
    QDataStream stream(&file);
    Serialize(stream, true);
    // Until commit succeeds the old file stays, and on failure the document keeps its path and
    // modified flag.
    if (!file.commit()) {
        lastFileError_ = QStringLiteral("Cannot save %1: %2.").arg(path, file.errorString());
        return false;
    }
    pathName_ = path;
    modified_ = false;
    return true;
}
