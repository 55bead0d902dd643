#pragma once

#include <QString>
#include <vector>

class DocumentView;
class QDataStream;

// The document of a single-document application: it keeps its views in the
// order they were created, its file path and its modified flag, and reads
// and writes its file through Serialize.
class Document {
public:
    Document() = default;
    virtual ~Document() = default;
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    void AddView(DocumentView* view);
    void RemoveView(DocumentView* view);
    const std::vector<DocumentView*>& Views() const { return views_; }

    // Calls OnUpdate of every view but the sender, in creation order.
    void UpdateAllViews(DocumentView* sender, long hint = 0, std::intptr_t hintObject = 0);
    void SendInitialUpdate();

    // Start a new, empty document; false when that fails.
    virtual bool OnNewDocument();
    // Read the document from path; false when the file cannot be read.
    virtual bool OnOpenDocument(const QString& path);
    // Write the document to path; false when the file cannot be written.
    virtual bool OnSaveDocument(const QString& path);

    virtual void DeleteContents() {}
    virtual void Serialize(QDataStream& stream, bool storing) = 0;

    bool IsModified() const { return modified_; }
    void SetModifiedFlag(bool modified = true) { modified_ = modified; }

    QString PathName() const { return pathName_; }
    void SetPathName(const QString& path) { pathName_ = path; }

    // What the platform said when a file could not be opened or saved.
    QString LastFileError() const { return lastFileError_; }

private:
    std::vector<DocumentView*> views_;
    QString pathName_;
    QString lastFileError_;
    bool modified_ = false;
};
