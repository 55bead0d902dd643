/*
 * Reads the outline of an EPUB: its title, authors, reading order and table of contents. The way
 * in is META-INF/container.xml, which names the package document; the manifest there fills a map
 * from id to file, and the spine and the contents look their files up in it. The steps must keep
 * the order manifest, spine, contents, since contents links are also matched against the documents
 * the spine step kept. Contents come from an HTML navigation document or, when that yields no
 * entries, from an NCX file.
 */
#include "EpubReader.h"

#include "BookFolderReader.h"
#include "HtmlParser.h"
#include "ImportedText.h"

#include <algorithm>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <map>
#include <memory>

namespace ulklibrary {

namespace {

// Contents deeper than this are refused: the walk recurses.
constexpr int kMaxTocDepth = 64;

using XmlDocument = std::unique_ptr<xmlDoc, void (*)(xmlDocPtr)>;

// The view points into the node's own name, so it must not outlive the document.
std::string_view LocalName(const xmlNode* node) {
    return node->name ? reinterpret_cast<const char*>(node->name) : "";
}

// A missing attribute and an empty one both give an empty string, so callers cannot tell them
// apart. The first attribute with a matching local part wins.
std::string Attribute(const xmlNode* node, const char* name) {
    // Prefixed names ("epub:type" read by the HTML parser) count by their
    // local part.
    for (const xmlAttr* attribute = node->properties; attribute; attribute = attribute->next) {
        std::string_view attributeName(reinterpret_cast<const char*>(attribute->name));
        if (const std::size_t colon = attributeName.find(':'); colon != std::string_view::npos)
            attributeName.remove_prefix(colon + 1);
        if (attributeName != name)
            continue;
        // libxml2 hands over a newly allocated string, or null when there is no value; it is
        // copied before being freed.
        xmlChar* value = xmlNodeListGetString(node->doc, attribute->children, 1);
        std::string text = value ? reinterpret_cast<const char*>(value) : "";
        xmlFree(value);
        return text;
    }
    return {};
}

// Gathers the text of the element and of everything below it, so a label with inline markup such
// as "<b>One</b> more" still gives "One more".
std::string Content(const xmlNode* node) {
    xmlChar* value = xmlNodeGetContent(node);
    std::string text = value ? reinterpret_cast<const char*>(value) : "";
    xmlFree(value);
    return text;
}

// Looks at direct children only. A null node gives an empty list, which lets callers pass on the
// result of Child without checking it.
std::vector<const xmlNode*> Children(const xmlNode* node, std::string_view name) {
    std::vector<const xmlNode*> found;
    for (const xmlNode* child = node ? node->children : nullptr; child; child = child->next)
        if (child->type == XML_ELEMENT_NODE && LocalName(child) == name)
            found.push_back(child);
    return found;
}

// Null both when node is null and when it has no such child, so calls can be nested.
const xmlNode* Child(const xmlNode* node, std::string_view name) {
    const std::vector<const xmlNode*> found = Children(node, name);
    return found.empty() ? nullptr : found.front();
}

// The first element named name at or below node, depth first. The XML
// parser refuses nesting deeper than xmlParserMaxDepth, which bounds the
// recursion: nothing the parser kept is out of its reach.
const xmlNode* Find(const xmlNode* node, std::string_view name) {
    // The loop also moves along the siblings after node; that is how the call on node->children
    // below covers all the children. A null node gives null.
    for (; node; node = node->next) {
        if (node->type != XML_ELEMENT_NODE)
            continue;
        if (LocalName(node) == name)
            return node;
        if (const xmlNode* below = Find(node->children, name))
            return below;
    }
    return nullptr;
}

// Holds the state of one reading: the manifest map and the outline as it grows. Read is the only
// way in and moves the outline out at the end, so an object serves for a single call.
class OutlineReader {
public:
    OutlineReader(ZipArchive& archive, std::vector<std::string>& warnings)
        : archive_(archive), warnings_(warnings) {}

    BookOutline Read() {
        // A missing or different mimetype is only worth a warning, because the container file
        // decides whether this is an EPUB. The comparison covers the first 20 characters, the
        // length of the expected type, so a newline after it does no harm.
        if (!archive_.Contains("mimetype"))
            warnings_.push_back("mimetype: missing; read as an EPUB all the same");
        else if (archive_.Read("mimetype").substr(0, 20) != "application/epub+zip")
            warnings_.push_back("mimetype: not application/epub+zip; read as an EPUB all the same");
        const std::string packagePath = PackagePath();
        // The document owns all the nodes used below, so it has to live until ReadToc has
        // returned.
        XmlDocument package = ParseXml(packagePath);
        const xmlNode* root = xmlDocGetRootElement(package.get());
        if (LocalName(root) != "package")
            Fail(packagePath, "not a package document");
        ReadMetadata(Child(root, "metadata"), packagePath);
        ReadManifest(Child(root, "manifest"), packagePath);
        const xmlNode* spine = Child(root, "spine");
        ReadSpine(spine, packagePath);
        ReadToc(spine);
        return std::move(outline_);
    }

private:
    // Puts the archive and the file in front of the message, as in "a.epub: toc.ncx: malformed XML
    // (...)".
    [[noreturn]] void Fail(const std::string& file, const std::string& what) const {
        throw ImportError(archive_.Name() + ": " + file + ": " + what);
    }

    // The caller gets a document that has a root element; anything else ends in Fail. Nodes taken
    // from it are valid only as long as the returned pointer lives.
    XmlDocument ParseXml(const std::string& path) {
        const std::string bytes = archive_.Read(path);
        // No network, no external entities, no DTD loading.
        XmlDocument document(
            xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), path.c_str(), nullptr,
                          XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING),
            xmlFreeDoc);
        if (!document || !xmlDocGetRootElement(document.get())) {
            const xmlError* error = xmlGetLastError();
            // libxml2 ends its messages with a newline, which would break the error text before
            // the closing bracket.
            std::string reason = error && error->message ? error->message : "malformed";
            while (!reason.empty() && (reason.back() == '\n' || reason.back() == ' '))
                reason.pop_back();
            Fail(path, "malformed XML (" + reason + ")");
        }
        return document;
    }

    std::string PackagePath() {
        const std::string container = "META-INF/container.xml";
        if (!archive_.Contains(container))
            throw ImportError(archive_.Name() + ": not an EPUB (no " + container + ")");
        XmlDocument document = ParseXml(container);
        // A container may list several package documents; the first one is taken.
        const xmlNode* rootfile = Find(xmlDocGetRootElement(document.get()), "rootfile");
        const std::string fullPath = rootfile ? Attribute(rootfile, "full-path") : "";
        if (fullPath.empty())
            Fail(container, "names no package document");
        // Normalising makes the path comparable with the archive's names: "./OEBPS/book.opf"
        // becomes "OEBPS/book.opf". Unlike the links in the package, this path is not
        // percent-decoded.
        const std::optional<std::string> normal = NormalisePath(fullPath);
        if (!normal)
            Fail(container, "the package path \"" + fullPath + "\" escapes the archive");
        if (!archive_.Contains(*normal))
            Fail(container, "the package document " + *normal + " is missing");
        return *normal;
    }

    // A package without a metadata element passes null here and is treated like one without a
    // title or authors.
    void ReadMetadata(const xmlNode* metadata, const std::string& packagePath) {
        if (const xmlNode* title = Child(metadata, "title"))
            outline_.title = KeptLine(Content(title));
        if (outline_.title.empty()) {
            // The archive's name may be a whole path: of "books/a.epub" the title keeps "a.epub",
            // extension included.
            outline_.title = KeptLine(archive_.Name());
            if (const std::size_t slash = outline_.title.rfind('/'); slash != std::string::npos)
                outline_.title.erase(0, slash + 1);
            warnings_.push_back(packagePath + ": no title; the book is named after its file");
        }
        for (const xmlNode* creator : Children(metadata, "creator")) {
            const std::string name = KeptLine(Content(creator));
            if (name.empty())
                continue;
            // Several creators are joined in document order, as in "First Name, Second Name";
            // empty ones leave no stray comma.
            if (!outline_.author.empty())
                outline_.author += ", ";
            outline_.author += name;
        }
    }

    // One manifest entry. The path is already resolved against the package document, but whether
    // the archive holds that file is checked only where it is used.
    struct Item {
        std::string path;
        std::string mediaType;
        std::string properties;
    };

    void ReadManifest(const xmlNode* manifest, const std::string& packagePath) {
        if (!manifest)
            Fail(packagePath, "no manifest");
        for (const xmlNode* item : Children(manifest, "item")) {
            const std::string href = Attribute(item, "href");
            // Links count from the package document's folder: in "OEBPS/book.opf" the href
            // "text/ch1.xhtml" means "OEBPS/text/ch1.xhtml".
            const std::optional<ResolvedHref> target = ResolveHref(packagePath, href);
            if (!target || target->outside)
                Fail(packagePath, "the manifest item \"" + href + "\" lies outside the archive");
            // When an id occurs twice, the later item replaces the earlier one.
            items_[Attribute(item, "id")] = {target->path, Attribute(item, "media-type"),
                                             Attribute(item, "properties")};
        }
    }

    // Sorts the spine's documents into three lists, reports what is dropped, and fails unless at
    // least one document is left to read. Needs items_ to be filled.
    void ReadSpine(const xmlNode* spine, const std::string& packagePath) {
        if (!spine)
            Fail(packagePath, "no spine: the reading order is missing");
        // The reader has one reading order, the pages in sequence: a document
        // kept out of it (linear="no": a translation, a pop-up note) would
        // still be paged into, so it is left out unless nothing else remains.
        std::vector<std::string> linear;
        // Documents marked linear="no" that the archive holds; they are used only when the linear
        // list stays empty.
        std::vector<std::string> nonLinear;
        std::vector<std::string> missing;
        for (const xmlNode* itemref : Children(spine, "itemref")) {
            const std::string id = Attribute(itemref, "idref");
            const auto item = items_.find(id);
            if (item == items_.end()) {
                warnings_.push_back(packagePath + ": the spine names \"" + id +
                                    "\", which the manifest lacks; skipped");
                continue;
            }
            // Only HTML documents can be paged. An image or another type placed directly in the
            // spine is skipped, and so is an item without a media type.
            const std::string& type = item->second.mediaType;
            if (type != "application/xhtml+xml" && type != "text/html") {
                warnings_.push_back(item->second.path + ": a spine item of type " + type +
                                    " was skipped");
                continue;
            }
            const std::string& path = item->second.path;
            // The linear="no" mark is tested first, so the missing list holds only documents that
            // belonged to the reading order.
            std::vector<std::string>& order = Attribute(itemref, "linear") == "no" ? nonLinear
                                              : archive_.Contains(path)            ? linear
                                                                                   : missing;
            // A document that is both missing and outside the reading order is no loss to the
            // reader, so it is dropped without a warning.
            if (&order == &nonLinear && !archive_.Contains(path))
                continue;
            // A document listed twice keeps its first place, so its pages do not appear again and
            // a missing one is reported once.
            if (std::find(order.begin(), order.end(), path) == order.end())
                order.push_back(path);
        }
        for (const std::string& path : missing)
            warnings_.push_back(packagePath + ": the spine document " + path +
                                " is missing; the book is imported without it");
        // This also applies when every linear document is missing: those outside the order are
        // then all that remains.
        if (linear.empty() && !nonLinear.empty()) {
            warnings_.push_back(packagePath + ": the spine marks every document as outside "
                                              "the reading order; all are read in spine order");
            linear = std::move(nonLinear);
            // A moved-from vector has no guaranteed content; emptying it keeps the warning about
            // documents left out from following.
            nonLinear.clear();
        }
        if (!nonLinear.empty())
            warnings_.push_back(packagePath + ": " + std::to_string(nonLinear.size()) +
                                " documents marked outside the reading order (linear=\"no\") "
                                "were left out, the first " +
                                nonLinear.front() + "; links to them show as plain text");
        outline_.documents = std::move(linear);
        // Comes before the general check below so that the message can name a file that was
        // expected.
        if (outline_.documents.empty() && !missing.empty())
            Fail(packagePath, "the spine document " + missing.front() +
                                  " is missing, as is every other: nothing is left to read");
        if (outline_.documents.empty())
            Fail(packagePath, "the spine lists no document to read");
    }

    // Tries the navigation documents first and then the NCX. Afterwards the outline either has
    // contents with at least one entry or has none at all.
    void ReadToc(const xmlNode* spine) {
        // The map goes through the items in the order of their ids, not in manifest order. A
        // navigation document without entries does not end the search.
        for (const auto& [id, item] : items_)
            if (item.properties.find("nav") != std::string::npos && archive_.Contains(item.path)) {
                ReadNavigationDocument(item.path);
                if (outline_.toc && !outline_.toc->empty())
                    return;
            }
        std::string ncx;
        // The spine's toc attribute gives the id of the NCX; when it leads to no item, the first
        // item with the NCX media type is taken.
        if (const auto item = items_.find(Attribute(spine, "toc")); item != items_.end())
            ncx = item->second.path;
        for (const auto& [id, item] : items_)
            if (ncx.empty() && item.mediaType == "application/x-dtbncx+xml")
                ncx = item.path;
        if (!ncx.empty() && archive_.Contains(ncx))
            ReadNcx(ncx);
        // An empty list may be left over from either kind of contents; removing it makes "no
        // entries" and "no contents" the same to the caller.
        if (outline_.toc && outline_.toc->empty())
            outline_.toc.reset();
    }

    // Appends one entry; outline_.toc must already hold a list. A link that leaves the book still
    // gives an entry, with its title and depth but no path, so the entries nested below it keep
    // their parent.
    void AddEntry(const std::string& from, const std::string& label, const std::string& href,
                  int depth) {
        const std::optional<ResolvedHref> target = ResolveHref(from, href);
        TocEntry entry;
        entry.title = KeptLine(label);
        entry.depth = depth;
        if (target && !target->outside) {
            entry.path = DocumentNamed(target->path);
            entry.fragment = target->fragment;
        }
        outline_.toc->push_back(std::move(entry));
    }

    // A contents link whose path names no file of the book is matched by
    // its file name against the documents of the reading order (books whose
    // navigation names the files under the wrong folder); of several with
    // that name, the one sharing the most leading folders with the link.
    std::string DocumentNamed(const std::string& path) const {
        // An exact match needs no guessing, and an empty path has no file name to look for.
        if (path.empty() || archive_.Contains(path))
            return path;
        const std::size_t slash = path.rfind('/');
        const std::string_view name =
            std::string_view(path).substr(slash == std::string::npos ? 0 : slash + 1);
        // Without any document of that name the path goes back unchanged.
        std::string best = path;
        std::size_t bestShared = 0;
        bool found = false;
        for (const std::string& document : outline_.documents) {
            const std::size_t at = document.rfind('/');
            if (std::string_view(document).substr(at == std::string::npos ? 0 : at + 1) != name)
                continue;
            // The likeness is counted in characters from the start: "OEBPS/toc/a.xhtml" and
            // "OEBPS/text/a.xhtml" share 7. On a tie the document earlier in the reading order
            // stays.
            std::size_t shared = 0;
            while (shared < path.size() && shared < document.size() &&
                   path[shared] == document[shared])
                ++shared;
            if (!found || shared > bestShared) {
                best = document;
                bestShared = shared;
                found = true;
            }
        }
        return best;
    }

    // Adds each point before the points inside it, so the list is in document order and depth
    // alone carries the nesting.
    void NavPoints(const std::string& ncx, const xmlNode* parent, int depth) {
        // The call below each point is checked even when nothing is nested there, so depth 63, the
        // 64th level, is the deepest that passes.
        if (depth > kMaxTocDepth)
            Fail(ncx, "contents nested more than " + std::to_string(kMaxTocDepth) + " deep");
        for (const xmlNode* point : Children(parent, "navPoint")) {
            const xmlNode* label = Find(Child(point, "navLabel"), "text");
            const xmlNode* content = Child(point, "content");
            AddEntry(ncx, label ? Content(label) : "", content ? Attribute(content, "src") : "",
                     depth);
            NavPoints(ncx, point, depth + 1);
        }
    }

    // Starts a fresh list, replacing an empty one that a navigation document may have left.
    // Without a navMap the list stays empty and ReadToc removes it.
    void ReadNcx(const std::string& ncx) {
        XmlDocument document = ParseXml(ncx);
        const xmlNode* map = Find(xmlDocGetRootElement(document.get()), "navMap");
        outline_.toc.emplace();
        NavPoints(ncx, map, 0);
    }

    // The HTML counterpart of NavPoints, with the same depth limit: each li holds a label and
    // perhaps an ol with the next level. A null list ends the recursion.
    void NavList(const std::string& nav, const xmlNode* list, int depth) {
        if (depth > kMaxTocDepth)
            Fail(nav, "contents nested more than " + std::to_string(kMaxTocDepth) + " deep");
        for (const xmlNode* item : Children(list, "li")) {
            const xmlNode* link = Child(item, "a");
            if (!link)
                link = Child(item, "span");
            // An li with neither a link nor a span adds no entry, but the list inside it is still
            // read one level deeper.
            if (link)
                AddEntry(nav, Content(link), Attribute(link, "href"), depth);
            NavList(nav, Child(item, "ol"), depth + 1);
        }
    }

    // Leaves outline_.toc untouched when the document has no nav element, so that ReadToc goes on
    // to the next source.
    void ReadNavigationDocument(const std::string& nav) {
        const std::string bytes = archive_.Read(nav);
        HtmlTree document(nullptr, xmlFreeDoc);
        try {
            document = ParseHtml(nav, bytes);
        } catch (const ImportError& error) {
            // Adds the archive's name, which ParseHtml is not given, so the message reads like
            // those of Fail.
            throw ImportError(archive_.Name() + ": " + error.what());
        }
        // The nav whose type is "toc"; the first nav when none says so. The
        // walk keeps a list of the sibling chains still to visit, never
        // longer than the tree the parser built.
        const xmlNode* toc = nullptr;
        std::vector<const xmlNode*> pending{xmlDocGetRootElement(document.get())};
        while (!pending.empty()) {
            const xmlNode* node = pending.back();
            pending.pop_back();
            for (; node; node = node->next) {
                if (node->type != XML_ELEMENT_NODE)
                    continue;
                if (LocalName(node) == "nav") {
                    // Attribute ignores the prefix, so "epub:type" is found as "type". The value
                    // may hold several words, hence the search within it.
                    if (Attribute(node, "type").find("toc") != std::string::npos) {
                        toc = node;
                        // Emptying the list ends the outer loop as the break ends the inner one; a
                        // later nav cannot replace this one.
                        pending.clear();
                        break;
                    }
                    // Only a fallback, so the walk goes on in case a nav marked "toc" follows.
                    if (!toc)
                        toc = node;
                }
                if (node->children)
                    pending.push_back(node->children);
            }
        }
        if (!toc)
            return;
        outline_.toc.emplace();
        NavList(nav, Child(toc, "ol"), 0);
    }

    // The archive and the warnings belong to the caller and must outlive the reader.
    ZipArchive& archive_;
    std::vector<std::string>& warnings_;
    BookOutline outline_;
    // Manifest items by id, filled by ReadManifest and only looked up after that.
    std::map<std::string, Item> items_;
};

} // namespace

// Warnings are added as they arise, so those found before an ImportError stay in the caller's
// list.
BookOutline ReadEpubOutline(ZipArchive& archive, std::vector<std::string>& warnings) {
    return OutlineReader(archive, warnings).Read();
}

} // namespace ulklibrary
