#include "HtmlParser.h"

#include "BookFolderReader.h"
#include "text/Utf8ToWindows1252.h"

#include <cstdint>
#include <libxml/HTMLparser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlerror.h>

namespace ulklibrary {

namespace {

// The first thing the parser said that means it keeps less than the document
// holds. Its other complaints (a stray end tag, an unknown element, a name
// cut short) it mends without losing text.
struct Loss {
    bool found = false;
    int code = 0;
    int domain = 0;
    int line = 0;
    std::string message;
};

bool StartsWith(std::string_view text, std::string_view start) {
    return text.substr(0, start.size()) == start;
}

bool LosesText(const xmlError& error) {
    const std::string_view message = error.message ? error.message : "";
    switch (error.code) {
    case XML_ERR_NO_MEMORY:              // also a text past XML_MAX_TEXT_LENGTH
    case XML_ERR_ATTRIBUTE_NOT_FINISHED: // the value runs to the end of the input
        return true;
    case XML_ERR_COMMENT_NOT_FINISHED:
        // "<!--x--!>" is closed all the same; one never closed runs to the end.
        return StartsWith(message, "Comment not terminated");
    default:
        return error.level == XML_ERR_FATAL || error.domain == XML_FROM_I18N;
    }
}

void Listen(void* context, xmlErrorPtr error) {
    Loss& loss = *static_cast<Loss*>(context);
    if (loss.found || !error || !LosesText(*error))
        return;
    loss.found = true;
    loss.code = error->code;
    loss.domain = error->domain;
    loss.line = error->line;
    loss.message = error->message ? error->message : "";
    while (!loss.message.empty() && (loss.message.back() == '\n' || loss.message.back() == ' '))
        loss.message.pop_back();
}

// Hears the parser's errors on this thread while it lives: libxml2 keeps the
// handler per thread, and the HTML parser gives its context's own handler
// nothing.
class ErrorListener {
public:
    explicit ErrorListener(Loss& loss)
        : handler_(xmlStructuredError), context_(xmlStructuredErrorContext) {
        xmlSetStructuredErrorFunc(&loss, Listen);
    }
    ~ErrorListener() { xmlSetStructuredErrorFunc(context_, handler_); }
    ErrorListener(const ErrorListener&) = delete;
    ErrorListener& operator=(const ErrorListener&) = delete;

private:
    xmlStructuredErrorFunc handler_;
    void* context_;
};

std::string Describe(const Loss& loss) {
    const std::string at = loss.line > 0 ? "line " + std::to_string(loss.line) + ": " : "";
    const std::string lost = "; the rest of the document would be lost";
    // A comment or a value never closed is heard of at the end of the input,
    // which is no help in finding it: those go without a line.
    if (loss.code == XML_ERR_NO_MEMORY && loss.message.find("huge text") != std::string::npos)
        return at + "more than " + std::to_string(XML_MAX_TEXT_LENGTH) +
               " bytes of text without a tag, the most the HTML parser takes in one piece" + lost;
    if (loss.code == XML_ERR_INTERNAL_ERROR && loss.message.find("depth") != std::string::npos)
        return "elements nested more than " + std::to_string(xmlParserMaxDepth) + " deep" + lost;
    if (loss.code == XML_ERR_COMMENT_NOT_FINISHED)
        return "a comment is never closed (\"<!--\" without \"-->\"; \"<!-->\" does not close)" +
               lost;
    if (loss.code == XML_ERR_ATTRIBUTE_NOT_FINISHED)
        return "the quoted value of an attribute is never closed" + lost;
    if (loss.domain == XML_FROM_I18N)
        return "not UTF-16 text (" + loss.message + ")" + lost;
    return at + "the HTML parser stopped (" + loss.message + ")" + lost;
}

// The code units of a document, read as UTF-8 bytes or UTF-16 units.
class Units {
public:
    Units(std::string_view bytes, int width, bool bigEndian)
        : bytes_(bytes), width_(width), bigEndian_(bigEndian) {}
    std::size_t Size() const { return bytes_.size() / static_cast<std::size_t>(width_); }
    unsigned At(std::size_t i) const {
        if (width_ == 1)
            return static_cast<unsigned char>(bytes_[i]);
        const unsigned first = static_cast<unsigned char>(bytes_[2 * i]);
        const unsigned second = static_cast<unsigned char>(bytes_[2 * i + 1]);
        return bigEndian_ ? (first << 8) | second : (second << 8) | first;
    }

private:
    std::string_view bytes_;
    int width_;
    bool bigEndian_;
};

// How often "</name" stands in the document, in either case.
std::size_t CountEndTags(const Units& units, std::string_view name) {
    std::size_t count = 0;
    const std::size_t length = name.size() + 2;
    for (std::size_t i = 0; i + length <= units.Size(); ++i) {
        if (units.At(i) != '<' || units.At(i + 1) != '/')
            continue;
        bool same = true;
        for (std::size_t k = 0; k < name.size() && same; ++k) {
            const unsigned c = units.At(i + 2 + k);
            same = c == static_cast<unsigned char>(name[k]) ||
                   c == static_cast<unsigned char>(name[k] - 'a' + 'A');
        }
        count += same;
    }
    return count;
}

// The parser reads a script or a style as raw text up to its end tag; one
// never closed takes the rest of the document, which a reader of the book
// never sees. Counted, not placed: a script holding text with fewer end tags
// in the whole document than such scripts cannot have been closed.
bool HasUnclosedRawText(const xmlDoc* tree, const Units& units) {
    std::size_t scripts = 0;
    std::size_t styles = 0;
    const xmlNode* node = xmlDocGetRootElement(tree);
    while (node) {
        const bool element = node->type == XML_ELEMENT_NODE;
        if (element && node->children) {
            const std::string_view name = reinterpret_cast<const char*>(node->name);
            scripts += name == "script";
            styles += name == "style";
            node = node->children;
            continue;
        }
        // On to the next node in document order, climbing out of the
        // elements that end here.
        while (node && !node->next)
            node = node->parent && node->parent->type == XML_ELEMENT_NODE ? node->parent : nullptr;
        if (node)
            node = node->next;
    }
    return (scripts > 0 && CountEndTags(units, "script") < scripts) ||
           (styles > 0 && CountEndTags(units, "style") < styles);
}

} // namespace

HtmlTree ParseHtml(const std::string& path, std::string_view bytes) {
    const bool littleEndian = bytes.substr(0, 2) == "\xFF\xFE";
    const bool utf16 = littleEndian || bytes.substr(0, 2) == "\xFE\xFF";
    if (!utf16 && bytes.find('\0') != std::string_view::npos)
        throw ImportError(path + ": holds a NUL byte; not an HTML document");
    if (!utf16) {
        const std::size_t bad = windows1252::FirstMalformedUtf8(bytes);
        if (bad != std::string_view::npos)
            throw ImportError(path + ": not UTF-8 text (at byte " + std::to_string(bad) + ")");
    }
    if (bytes.size() > static_cast<std::size_t>(INT32_MAX))
        throw ImportError(path + ": too large");
    int options = HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET;
    if (!utf16)
        options |= HTML_PARSE_IGNORE_ENC;
    std::unique_ptr<htmlParserCtxt, void (*)(htmlParserCtxtPtr)> parser(htmlNewParserCtxt(),
                                                                        htmlFreeParserCtxt);
    if (!parser)
        throw std::bad_alloc();
    Loss loss;
    HtmlTree tree(nullptr, xmlFreeDoc);
    {
        const ErrorListener listener(loss);
        tree.reset(htmlCtxtReadMemory(parser.get(), bytes.data(), static_cast<int>(bytes.size()),
                                      path.c_str(), utf16 ? nullptr : "UTF-8", options));
    }
    // A parser that stopped early keeps what it read so far.
    const bool stopped = parser->disableSAX != 0 || parser->instate == XML_PARSER_EOF;
    if (loss.found || stopped) {
        if (!loss.found)
            loss.message = "for a reason it does not give";
        throw ImportError(path + ": " + Describe(loss));
    }
    if (!tree || !xmlDocGetRootElement(tree.get()))
        throw ImportError(path + ": cannot be read as HTML");
    if (HasUnclosedRawText(tree.get(), Units(bytes, utf16 ? 2 : 1, utf16 && !littleEndian)))
        throw ImportError(path + ": a <script> or <style> is never closed; the rest of the "
                                 "document would be lost in it");
    return tree;
}

} // namespace ulklibrary
