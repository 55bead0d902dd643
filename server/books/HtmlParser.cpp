#include "HtmlParser.h"

#include "BookFolderReader.h"
#include "text/Utf8.h"

#include <algorithm>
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

// Whether the input holds no ">" from where the parser stands: a DOCTYPE it
// finds improperly terminated is skipped up to the next ">", so without one
// it takes the rest of the document. Not knowing where it stands counts as
// none.
bool NoClosingBracketAhead(const xmlError& error) {
    const auto* parser = static_cast<const xmlParserCtxt*>(error.ctxt);
    if (!parser || !parser->input || !parser->input->cur || !parser->input->end)
        return true;
    const xmlParserInput& input = *parser->input;
    return std::find(input.cur, input.end, '>') == input.end;
}

bool LosesText(const xmlError& error) {
    const std::string_view message = error.message ? error.message : "";
    switch (error.code) {
    case XML_ERR_NO_MEMORY:              // also a text past XML_MAX_TEXT_LENGTH
    case XML_ERR_ATTRIBUTE_NOT_FINISHED: // the value runs to the end of the input
    case XML_ERR_PI_NOT_FINISHED:        // "<?" without ">" up to the end of the input
        return true;
    case XML_ERR_COMMENT_NOT_FINISHED:
        // "<!--x--!>" is closed all the same; one never closed runs to the end.
        return StartsWith(message, "Comment not terminated");
    case XML_ERR_DOCTYPE_NOT_FINISHED:
        // "<!DOCTYPE html junk>" or an internal subset loses only what lies
        // inside the declaration; one never closed, the rest of the document.
        return NoClosingBracketAhead(error);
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
    if (loss.code == XML_ERR_PI_NOT_FINISHED)
        return "a processing instruction is never closed (\"<?\" without \">\")" + lost;
    if (loss.code == XML_ERR_DOCTYPE_NOT_FINISHED)
        return at + "a DOCTYPE is never closed (no \">\" after it)" + lost;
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

bool IsNameUnit(unsigned c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ':' ||
           c == '-' || c == '_' || c == '.';
}

// Whether the last tag of the document is an end tag of name ("</name",
// in either case, then anything but more of a name).
bool EndsWithEndTag(const Units& units, std::string_view name) {
    std::size_t open = units.Size();
    while (open > 0 && units.At(open - 1) != '<')
        --open;
    if (open == 0 || open + 1 + name.size() > units.Size() || units.At(open) != '/')
        return false;
    for (std::size_t k = 0; k < name.size(); ++k) {
        const unsigned c = units.At(open + 1 + k);
        if (c != static_cast<unsigned char>(name[k]) &&
            c != static_cast<unsigned char>(name[k] - 'a' + 'A'))
            return false;
    }
    const std::size_t after = open + 1 + name.size();
    return after == units.Size() || !IsNameUnit(units.At(after));
}

// The parser reads a script or a style as raw text up to its end tag; one
// never closed takes the rest of the document, which a reader of the book
// never sees. The parser ends each element it still holds open once the
// input is used up, so a script or a style ended there was never closed,
// unless its own end tag is the last thing in the document. Decided per
// element from what the parser did, so an end tag in a comment or in an
// attribute value, or one that closed an earlier script, cannot hide it.
// The watch stands between the parser and the handler that builds the tree,
// found through the context's _private, which libxml2 leaves to its user.
struct RawTextWatch {
    explicit RawTextWatch(const Units& units) : units(units) {}
    const Units& units;
    endElementSAXFunc endElement = nullptr;
    bool found = false;
    std::string element;
    long line = 0;
};

void EndElement(void* context, const xmlChar* name) {
    // The handler this stands for takes the context to be the parser, too.
    auto* parser = static_cast<xmlParserCtxt*>(context);
    auto& watch = *static_cast<RawTextWatch*>(parser->_private);
    const std::string_view element = name ? reinterpret_cast<const char*>(name) : "";
    if (!watch.found && (element == "script" || element == "style") && parser->input &&
        parser->input->cur >= parser->input->end && !EndsWithEndTag(watch.units, element)) {
        watch.found = true;
        watch.element = element;
        watch.line = parser->node ? xmlGetLineNo(parser->node) : 0;
    }
    watch.endElement(context, name);
}

// Puts the watch between the parser and its tree builder while it lives.
class RawTextHook {
public:
    RawTextHook(xmlParserCtxt& parser, RawTextWatch& watch) : parser_(parser), watch_(watch) {
        watch.endElement = parser.sax->endElement;
        if (watch.endElement)
            parser.sax->endElement = EndElement;
        parser._private = &watch;
    }
    ~RawTextHook() {
        parser_.sax->endElement = watch_.endElement;
        parser_._private = nullptr;
    }
    RawTextHook(const RawTextHook&) = delete;
    RawTextHook& operator=(const RawTextHook&) = delete;

private:
    xmlParserCtxt& parser_;
    RawTextWatch& watch_;
};

} // namespace

HtmlTree ParseHtml(const std::string& path, std::string_view bytes) {
    const bool littleEndian = bytes.substr(0, 2) == "\xFF\xFE";
    const bool utf16 = littleEndian || bytes.substr(0, 2) == "\xFE\xFF";
    if (!utf16 && bytes.find('\0') != std::string_view::npos)
        throw ImportError(path + ": holds a NUL byte; not an HTML document");
    if (!utf16) {
        const std::size_t bad = utf8::FirstMalformedByte(bytes);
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
    if (!parser || !parser->sax)
        throw std::bad_alloc();
    Loss loss;
    const Units units(bytes, utf16 ? 2 : 1, utf16 && !littleEndian);
    RawTextWatch rawText(units);
    HtmlTree tree(nullptr, xmlFreeDoc);
    {
        const ErrorListener listener(loss);
        const RawTextHook hook(*parser, rawText);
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
    if (rawText.found)
        throw ImportError(path + ": " +
                          (rawText.line > 0 ? "line " + std::to_string(rawText.line) + ": " : "") +
                          "a <" + rawText.element +
                          "> is never closed; the rest of the document would be lost in it");
    return tree;
}

} // namespace ulklibrary
