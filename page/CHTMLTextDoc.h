#pragma once

#include "platform/Document.h"

// The application's only document. It holds no data: pages, runs and
// highlights live in the page view and books on the server. It exists so
// that page changes reach every view through UpdateAllViews.
class CHTMLTextDoc : public Document {
public:
    bool OnNewDocument() override;
    bool OnSaveDocument(const QString& path) override;
    void DeleteContents() override {}
    void Serialize(QDataStream&, bool) override {}
};
