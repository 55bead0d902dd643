#pragma once

#include <cstdint>

class Document;

// A view of the single document. Views are told of changes through
// OnUpdate; the hint number and hint object carry what changed (for a page
// change: the page, and the book or 0 when there is nothing to load).
class DocumentView {
public:
    virtual ~DocumentView() = default;

    virtual void OnUpdate(DocumentView* sender, long hint, std::intptr_t hintObject) = 0;

    // The first update after the document was created or opened; its null
    // hint object asks for nothing to load.
    virtual void OnInitialUpdate() { OnUpdate(nullptr, 0, 0); }
};
