#include "HtmlToMarkup.h"

#include "BookFolderReader.h"
#include "HtmlParser.h"
#include "ImportedText.h"
#include "SvgPicture.h"
#include "text/Windows1252.h"

#include <libxml/tree.h>

namespace ulklibrary {

namespace {

// Deeper nesting is refused: no real book needs it, and the walk recurses.
constexpr int kMaxDepth = 400;

// U+2022, the bullet; 0x95 in the code page.
constexpr std::string_view kBullet = "\xE2\x80\xA2";

std::string_view Name(const xmlNode* node) {
    return node->name ? reinterpret_cast<const char*>(node->name) : "";
}

std::string Attribute(const xmlNode* node, const char* name) {
    xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    if (!value)
        return {};
    std::string text(reinterpret_cast<const char*>(value));
    xmlFree(value);
    return text;
}

std::string Content(const xmlNode* node) {
    xmlChar* value = xmlNodeGetContent(node);
    if (!value)
        return {};
    std::string text(reinterpret_cast<const char*>(value));
    xmlFree(value);
    return text;
}

bool IsOneOf(std::string_view name, std::initializer_list<std::string_view> names) {
    for (const std::string_view candidate : names)
        if (name == candidate)
            return true;
    return false;
}

bool IsBlockElement(std::string_view name) {
    return IsOneOf(name, {"p",       "div",        "li",      "blockquote", "pre",     "tr",
                          "table",   "ul",         "ol",      "dl",         "dt",      "dd",
                          "section", "article",    "aside",   "header",     "footer",  "nav",
                          "figure",  "figcaption", "address", "main",       "center",  "caption",
                          "hr",      "body",       "hgroup",  "details",    "summary", "form"});
}

int HeadingLevel(std::string_view name) {
    if (name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '6')
        return std::min(name[1] - '0', 3);
    return 0;
}

// Elements whose content a reader of the book never sees. Labels belong to
// forms, which a book has no use for; generated books put paragraph numbers
// in them.
bool IsSkipped(std::string_view name) {
    return IsOneOf(
        name, {"script", "style", "template", "title", "rt", "rp", "noscript", "label", "svg"});
}

// Whether an element holds a paragraph or a heading anywhere inside it.
bool HoldsBlocks(const xmlNode* element) {
    const xmlNode* node = element->children;
    while (node) {
        if (node->type == XML_ELEMENT_NODE) {
            if (IsBlockElement(Name(node)) || HeadingLevel(Name(node)) > 0)
                return true;
            if (node->children) {
                node = node->children;
                continue;
            }
        }
        while (!node->next) {
            node = node->parent;
            if (node == element)
                return false;
        }
        node = node->next;
    }
    return false;
}

class Converter {
public:
    explicit Converter(HtmlDocument& document) : document_(document) {}

    void Walk(const xmlNode* node, int depth) {
        if (depth > kMaxDepth)
            throw ImportError(document_.path + ": elements nested more than " +
                              std::to_string(kMaxDepth) + " deep");
        for (; node; node = node->next) {
            if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE)
                AppendText(reinterpret_cast<const char*>(node->content));
            else if (node->type == XML_ELEMENT_NODE)
                Element(node, depth);
        }
    }

    void Finish() { BreakBlock(); }

private:
    static std::string Convert(std::string_view utf8) { return KeptText(utf8); }

    void Warn(const std::string& what) {
        const std::string warning = document_.path + ": " + what;
        for (const std::string& known : document_.warnings)
            if (known == warning)
                return;
        document_.warnings.push_back(warning);
    }

    void Element(const xmlNode* node, int depth) {
        const std::string_view name = Name(node);
        if (const std::string id = Attribute(node, "id"); !id.empty())
            document_.anchors.emplace(id, document_.blocks.size());
        if (name == "a")
            if (const std::string anchor = Attribute(node, "name"); !anchor.empty())
                document_.anchors.emplace(anchor, document_.blocks.size());

        if (name == "head") {
            Head(node->children);
            return;
        }
        if (IsSkipped(name)) {
            // The parser ends an element never closed at the end of the
            // input, so such a skipped element takes the rest of the
            // document with it; the tree does not tell it from one closed.
            // Refused rather than warned of: a warning among a book's many
            // would let it be stored cut, and paragraphs in an element
            // never shown are a fault of the book either way.
            if (HoldsBlocks(node))
                throw ImportError(document_.path + ": line " + std::to_string(xmlGetLineNo(node)) +
                                  ": a <" + std::string(name) +
                                  "> holds paragraphs or headings, which are never shown; one "
                                  "never closed takes the rest of the document");
            if (name == "svg")
                InlineDrawing(node);
            return;
        }
        if (name == "img" || name == "image") {
            Image(node);
            return;
        }
        if (name == "br") {
            BreakBlock();
            return;
        }
        if (const int level = HeadingLevel(name)) {
            BreakBlock();
            const int outer = heading_;
            heading_ = level;
            Walk(node->children, depth + 1);
            BreakBlock();
            heading_ = outer;
            return;
        }
        if (name == "pre") {
            BreakBlock();
            ++pre_;
            Walk(node->children, depth + 1);
            --pre_;
            BreakBlock();
            return;
        }
        if (name == "ul" || name == "ol") {
            BreakBlock();
            lists_.push_back(name == "ol" ? 1 : 0);
            Walk(node->children, depth + 1);
            lists_.pop_back();
            BreakBlock();
            return;
        }
        if (name == "li") {
            BreakBlock();
            if (!lists_.empty() && lists_.back() > 0)
                AppendConverted(std::to_string(lists_.back()++) + ". ");
            else
                AppendConverted(std::string(kBullet) + " ");
            Walk(node->children, depth + 1);
            BreakBlock();
            return;
        }
        if (name == "td" || name == "th") {
            StartBlank();
            Walk(node->children, depth + 1);
            StartBlank();
            return;
        }
        if (IsBlockElement(name)) {
            BreakBlock();
            Walk(node->children, depth + 1);
            BreakBlock();
            return;
        }
        const TextStyle outer = style_;
        if (IsOneOf(name, {"b", "strong"}))
            style_.bold = true;
        else if (IsOneOf(name, {"i", "em", "cite", "var", "dfn"}))
            style_.italic = true;
        else if (name == "a")
            Link(node);
        Walk(node->children, depth + 1);
        style_ = outer;
    }

    void Head(const xmlNode* node) {
        for (; node; node = node->next) {
            if (node->type != XML_ELEMENT_NODE)
                continue;
            if (Name(node) == "title" && document_.title.empty())
                document_.title = KeptLine(Content(node));
            else if (Name(node) == "meta" && Attribute(node, "name") == "author")
                document_.author = KeptLine(Attribute(node, "content"));
        }
    }

    void Link(const xmlNode* node) {
        const std::string href = Attribute(node, "href");
        if (href.empty())
            return;
        const std::optional<ResolvedHref> target = ResolveHref(document_.path, href);
        if (!target || target->outside)
            return; // kept as plain text
        document_.links.push_back(*target);
        style_.link = static_cast<int>(document_.links.size() - 1);
    }

    // The caption of the figure holding node, if any.
    static std::string FigureCaption(const xmlNode* node) {
        for (const xmlNode* up = node->parent; up && up->type == XML_ELEMENT_NODE;
             up = up->parent) {
            if (Name(up) != "figure")
                continue;
            for (const xmlNode* child = up->children; child; child = child->next)
                if (child->type == XML_ELEMENT_NODE && Name(child) == "figcaption")
                    return Content(child);
            return {};
        }
        return {};
    }

    void Image(const xmlNode* node) {
        std::string source = Attribute(node, "src");
        if (source.empty())
            source = Attribute(node, "href"); // <image> of SVG
        if (source.empty())
            return;
        const std::optional<ResolvedHref> target = ResolveHref(document_.path, source);
        if (!target)
            throw ImportError(document_.path + ": the image \"" + source +
                              "\" lies outside the book");
        if (target->outside) {
            Warn("the image " + source + " is not part of the book and was skipped");
            return;
        }
        std::string caption = KeptLine(FigureCaption(node));
        if (caption.empty())
            caption = KeptLine(Attribute(node, "alt"));
        document_.images.push_back({target->path, caption, {}});
        PictureBlock();
    }

    // An <svg> in the document, drawn as a picture from its own text.
    void InlineDrawing(const xmlNode* node) {
        std::string caption = KeptLine(FigureCaption(node));
        for (const xmlNode* child = node->children; child && caption.empty(); child = child->next)
            if (child->type == XML_ELEMENT_NODE && Name(child) == "title")
                caption = KeptLine(Content(child));
        const std::string name =
            document_.path + "#drawing-" + std::to_string(document_.images.size() + 1);
        document_.images.push_back({name, caption, InlineSvgText(node)});
        PictureBlock();
    }

    void PictureBlock() {
        BreakBlock();
        TextBlock block;
        block.picture = static_cast<int>(document_.images.size() - 1);
        document_.blocks.push_back(std::move(block));
    }

    void AppendText(const char* utf8) {
        if (utf8)
            AppendConverted(Convert(utf8));
    }

    void AppendConverted(std::string_view text) {
        for (const char c : text) {
            if (windows1252::IsWhitespace(c)) {
                if (pre_ > 0 && c == '\n')
                    BreakBlock();
                else if (!blank_)
                    StartBlank();
                continue;
            }
            if (blank_ && !block_.text.empty())
                Push(' ', blankStyle_);
            blank_ = false;
            Push(c);
        }
    }

    // A blank belongs to the text before it, so that a link or a bold word
    // does not begin with one.
    void StartBlank() {
        blank_ = true;
        blankStyle_ = block_.styles.empty() ? style_ : block_.styles.back().style;
    }

    void Push(char c) { Push(c, style_); }

    void Push(char c, const TextStyle& style) {
        if (block_.text.empty())
            block_.level = heading_;
        if (block_.styles.empty() || !(block_.styles.back().style == style))
            block_.styles.push_back({block_.text.size(), style});
        block_.text.push_back(c);
    }

    void BreakBlock() {
        blank_ = false;
        if (block_.text.empty()) {
            block_ = TextBlock();
            return;
        }
        document_.blocks.push_back(std::move(block_));
        block_ = TextBlock();
    }

    HtmlDocument& document_;
    TextBlock block_;
    TextStyle style_;
    bool blank_ = false;
    TextStyle blankStyle_;
    int heading_ = 0;
    int pre_ = 0;
    std::vector<int> lists_; // per open list: the next number, 0 for bullets
};

} // namespace

HtmlDocument ConvertHtml(const std::string& path, std::string_view bytes) {
    HtmlDocument document;
    document.path = path;
    const HtmlTree tree = ParseHtml(path, bytes);
    Converter converter(document);
    converter.Walk(xmlDocGetRootElement(tree.get()), 0);
    converter.Finish();
    return document;
}

} // namespace ulklibrary
