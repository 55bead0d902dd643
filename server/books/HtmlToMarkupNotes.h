#pragma once

#include <libxml/tree.h>
#include <map>
#include <string>

namespace ulklibrary {

// A note reference of a document, found before the document is read so
// that its note, which may come before or after it, can link back.
struct NoteReference {
    const xmlNode* node = nullptr; // the reference's <a>
    std::string id;                // where the note links back to: its own id, or "ref-" + note
    std::string label;             // its text, one line ("1", "[2]")
};

// The note references of the document under root that lead to a place in
// the same document (path), by the id of the note they lead to: <a>s marked
// as references, or leading to an element marked as a note or an <aside>,
// or raised (inside a <sup>, or holding one). The first reference to a
// note wins.
std::map<std::string, NoteReference> FindNoteReferences(const xmlNode* root,
                                                        const std::string& path);

// Whether the <a> anchor is marked as a note reference, or raised (inside a
// <sup>, or holding one).
bool IsMarkedReference(const xmlNode* anchor);

// Whether element holds (or is) a link to the place id of the document at
// path: a note that already links back to its reference.
bool LinksTo(const xmlNode* element, const std::string& path, const std::string& id);

} // namespace ulklibrary
