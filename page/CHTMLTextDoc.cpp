/*
 * Forwards creation and saving to the base Document; saving first shows a message box.
 */
#include "CHTMLTextDoc.h"

#include "platform/MessageBox.h"

bool CHTMLTextDoc::OnNewDocument() {
    return Document::OnNewDocument();
}

bool CHTMLTextDoc::OnSaveDocument(const QString& path) {
    ShowMessageBox(nullptr, QStringLiteral("file2"), MB_OK);
    return Document::OnSaveDocument(path);
}
