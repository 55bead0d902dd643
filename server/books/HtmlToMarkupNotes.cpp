/*
 * Finds the links of a parsed document that refer to notes and pairs each note's id with the first
 * such link. FindNoteReferences walks the tree twice, gathering the ids of notes before it judges
 * any link, because a link may stand before its note. LinksTo applies the same same-document test
 * to the links of one element. The tree is only read, but the references found point into it, so
 * it must outlive them.
 */
#include "HtmlToMarkupNotes.h"

#include "BookSource.h"
#include "HtmlToMarkupNodes.h"
#include "ImportedText.h"

#include <optional>
#include <set>
#include <string_view>

namespace ulklibrary {

namespace {

using namespace html;

// Whether the blank-separated list of words holds one containing part.
bool HasWordContaining(const std::string& words, std::string_view part) {
    std::size_t start = 0;
    while (start < words.size()) {
        std::size_t end = words.find(' ', start);
        if (end == std::string::npos)
            end = words.size();
        // A part of a word is enough: "doc-noteref" holds "noteref".
        if (std::string_view(words).substr(start, end - start).find(part) != std::string::npos)
            return true;
        start = end + 1;
    }
    return false;
}

bool MarkedAs(const xmlNode* node, std::initializer_list<std::string_view> kinds) {
    // The blank keeps the last word of one attribute from joining the first of the other. With
    // neither attribute set, the lone blank matches no kind.
    const std::string type = Attribute(node, "epub:type") + " " + Attribute(node, "role");
    for (const std::string_view kind : kinds)
        if (HasWordContaining(type, kind))
            return true;
    return false;
}

bool IsNote(const xmlNode* node) {
    return Name(node) == "aside" || MarkedAs(node, {"footnote", "endnote", "rearnote", "note"}) ||
           HasWordContaining(Attribute(node, "class"), "footnote");
}

// Looks one step up and one step down only: a link inside a b inside a sup is not raised.
bool Raised(const xmlNode* anchor) {
    if (anchor->parent && anchor->parent->type == XML_ELEMENT_NODE && Name(anchor->parent) == "sup")
        return true;
    for (const xmlNode* child = anchor->children; child; child = child->next)
        if (child->type == XML_ELEMENT_NODE && Name(child) == "sup")
            return true;
    return false;
}

// Calls visit on every element under root, in document order.
template <typename Visit> void EachElement(const xmlNode* root, Visit visit) {
    const xmlNode* node = root;
    while (node) {
        if (node->type == XML_ELEMENT_NODE) {
            visit(node);
            if (node->children) {
                node = node->children;
                continue;
            }
        }
        // With nothing below, climbs to the nearest node that has a next sibling. Stopping at root
        // keeps the walk from running on into root's own siblings.
        while (node && node != root && !node->next)
            node = node->parent;
        if (!node || node == root)
            return;
        node = node->next;
    }
}

std::optional<std::string> SameDocumentFragment(const xmlNode* anchor, const std::string& path) {
    const std::string href = Attribute(anchor, "href");
    if (href.empty())
        return std::nullopt;
    const std::optional<ResolvedHref> target = ResolveHref(path, href);
    // A link to the document as a whole has no fragment and so names no note.
    if (!target || target->outside || target->path != path || target->fragment.empty())
        return std::nullopt;
    return target->fragment;
}

} // namespace

bool IsMarkedReference(const xmlNode* anchor) {
    return MarkedAs(anchor, {"noteref"}) ||
           HasWordContaining(Attribute(anchor, "class"), "footnote") ||
           HasWordContaining(Attribute(anchor, "class"), "noteref") || Raised(anchor);
}

std::map<std::string, NoteReference> FindNoteReferences(const xmlNode* root,
                                                        const std::string& path) {
    std::set<std::string> notes;
    EachElement(root, [&](const xmlNode* node) {
        if (IsNote(node))
            if (std::string id = Attribute(node, "id"); !id.empty())
                notes.insert(std::move(id));
    });
    std::map<std::string, NoteReference> references;
    EachElement(root, [&](const xmlNode* node) {
        if (Name(node) != "a")
            return;
        const std::optional<std::string> fragment = SameDocumentFragment(node, path);
        if (!fragment || references.count(*fragment))
            return;
        // Either sign is enough: a marked link counts even if its target does not look like a
        // note, and a plain link counts if its target does.
        if (!IsMarkedReference(node) && !notes.count(*fragment))
            return;
        NoteReference reference;
        reference.node = node;
        reference.id = Attribute(node, "id");
        // A link to "n1" without an id of its own gets "ref-n1".
        if (reference.id.empty())
            reference.id = "ref-" + *fragment;
        xmlChar* content = xmlNodeGetContent(node);
        if (content) {
            reference.label = KeptLine(reinterpret_cast<const char*>(content));
            xmlFree(content);
        }
        references.emplace(*fragment, std::move(reference));
    });
    return references;
}

bool LinksTo(const xmlNode* element, const std::string& path, const std::string& id) {
    bool found = false;
    EachElement(element, [&](const xmlNode* node) {
        // Once found, later links are not tested, as one leading elsewhere would reset the result.
        // A link without a fragment here gives nullopt, which equals no id, not even an empty one.
        if (!found && Name(node) == "a")
            found = SameDocumentFragment(node, path) == id;
    });
    return found;
}

} // namespace ulklibrary
