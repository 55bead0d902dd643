/*
 * Turns SVG text into RGB pixels. RenderSvg parses the text with libxml2, strips from the tree
 * what may lead outside the drawing, writes the tree back to text and passes that to a forked
 * child. The child draws it with librsvg and cairo and sends a fixed header, then the pixels or an
 * error message, through a pipe. The parent checks the header before it allocates, reads against
 * one deadline, then kills and reaps the child whatever came back. InlineSvgText stands apart from
 * this path: it writes an element of an HTML tree as standalone SVG text. Failures travel as an
 * empty result with the reason in the caller's error string.
 */
#include "SvgPicture.h"

#include "FileDescriptor.h"

#include <algorithm>
#include <cairo.h>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <librsvg/rsvg.h>
#include <libxml/parser.h>
#include <map>
#include <memory>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ulklibrary {

namespace {

// Written on the root by WriteElement, and given by CleanedSvg to a root that has no namespace.
constexpr const char* kSvgNamespace = "http://www.w3.org/2000/svg";
constexpr const char* kXIncludeNamespace = "http://www.w3.org/2001/XInclude";
// The size of a drawing that names none, as a browser would draw it.
constexpr double kDefaultWidth = 300;
// Used only when neither a size nor a view box is usable; with a maxSide of 200 this default comes
// out as 200 x 100.
constexpr double kDefaultHeight = 150;

// SVG's names that are not all lower case, by their lower-case form.
const std::map<std::string, std::string, std::less<>>& MixedCaseNames() {
    // Built once, on the first call, and only read afterwards. The transparent std::less<> lets
    // find take a string_view without building a string for each lookup.
    static const std::map<std::string, std::string, std::less<>> names = [] {
        std::map<std::string, std::string, std::less<>> byLower;
        for (const char* name :
             {"altGlyph", "altGlyphDef", "altGlyphItem", "animateColor", "animateMotion",
              "animateTransform", "clipPath", "feBlend", "feColorMatrix", "feComponentTransfer",
              "feComposite", "feConvolveMatrix", "feDiffuseLighting", "feDisplacementMap",
              "feDistantLight", "feDropShadow", "feFlood", "feFuncA", "feFuncB", "feFuncG",
              "feFuncR", "feGaussianBlur", "feImage", "feMerge", "feMergeNode", "feMorphology",
              "feOffset", "fePointLight", "feSpecularLighting", "feSpotLight", "feTile",
              "feTurbulence", "foreignObject", "glyphRef", "linearGradient", "radialGradient",
              "textPath",
              // Attributes.
              "attributeName", "attributeType", "baseFrequency", "baseProfile", "calcMode",
              "clipPathUnits", "diffuseConstant", "edgeMode", "filterUnits", "gradientTransform",
              "gradientUnits", "kernelMatrix", "kernelUnitLength", "keyPoints", "keySplines",
              "keyTimes", "lengthAdjust", "limitingConeAngle", "markerHeight", "markerUnits",
              "markerWidth", "maskContentUnits", "maskUnits", "numOctaves", "pathLength",
              "patternContentUnits", "patternTransform", "patternUnits", "pointsAtX", "pointsAtY",
              "pointsAtZ", "preserveAlpha", "preserveAspectRatio", "primitiveUnits", "refX", "refY",
              "repeatCount", "repeatDur", "requiredExtensions", "requiredFeatures",
              "specularConstant", "specularExponent", "spreadMethod", "startOffset", "stdDeviation",
              "stitchTiles", "surfaceScale", "systemLanguage", "tableValues", "targetX", "targetY",
              "textLength", "viewBox", "viewTarget", "xChannelSelector", "yChannelSelector",
              "zoomAndPan"}) {
            std::string lower = name;
            // tolower is undefined for negative values, hence the unsigned char. "viewBox" gets
            // the key "viewbox".
            std::transform(lower.begin(), lower.end(), lower.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            byLower.emplace(std::move(lower), name);
        }
        return byLower;
    }();
    return names;
}

// The lookup is case-sensitive on lower-case keys: "viewbox" becomes "viewBox", while "path" or a
// name already in mixed case is not found and comes back unchanged.
std::string SvgName(std::string_view name) {
    const auto& names = MixedCaseNames();
    const auto found = names.find(name);
    return found == names.end() ? std::string(name) : found->second;
}

// Serves both text and attribute values, so the double quote is escaped too: a<"b" becomes
// a&lt;&quot;b&quot;.
void Escaped(std::string& out, std::string_view text) {
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out.push_back(c);
        }
    }
}

// Gives libxml2's strings as a view, with null as empty. The view points into memory libxml2 owns,
// so it must not outlive the node or the string it came from.
std::string_view NameOf(const void* name) {
    return name ? reinterpret_cast<const char*>(name) : "";
}

// Writes element and what it holds; the HTML tree's depth is bounded by its
// parser, which bounds the recursion.
void WriteElement(std::string& out, const xmlNode* element, bool root) {
    std::string_view name = NameOf(element->name);
    // "svg:path" is written as "path", which falls under the default namespace set on the root. An
    // element with any other prefix is left out together with all it holds.
    if (name.substr(0, 4) == "svg:")
        name.remove_prefix(4);
    else if (name.find(':') != std::string_view::npos)
        return; // another program's own elements
    const std::string tag = SvgName(name);
    out += "<" + tag;
    // Children inherit this default namespace. The loop below skips xmlns attributes of the tree,
    // so the declaration is written once.
    if (root)
        out += std::string(" xmlns=\"") + kSvgNamespace + "\"";
    for (const xmlAttr* attribute = element->properties; attribute; attribute = attribute->next) {
        std::string attributeName(NameOf(attribute->name));
        // The output declares no prefixes, so xlink:href becomes plain href and other prefixed
        // attributes are dropped. The xml: ones stay, because XML defines that prefix itself.
        if (attributeName == "xlink:href")
            attributeName = "href";
        else if (attributeName == "xmlns" || (attributeName.find(':') != std::string::npos &&
                                              attributeName.rfind("xml:", 0) != 0))
            continue;
        else
            attributeName = SvgName(attributeName);
        // Returns a newly allocated string, freed below once it is escaped; an attribute without a
        // value gives null, which NameOf turns into an empty value.
        xmlChar* value = xmlNodeListGetString(element->doc, attribute->children, 1);
        out += " " + attributeName + "=\"";
        Escaped(out, NameOf(value));
        out += "\"";
        xmlFree(value);
    }
    out += ">";
    // Comments and other kinds of node match neither branch and are left out.
    for (const xmlNode* child = element->children; child; child = child->next) {
        if (child->type == XML_ELEMENT_NODE)
            WriteElement(out, child, false);
        else if (child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE)
            Escaped(out, NameOf(child->content));
    }
    out += "</" + tag + ">";
}

// Only text is folded, so the needle must be passed in lower case; "DATA:image/png" matches
// "data:".
bool ContainsFolded(std::string_view text, std::string_view lowerNeedle) {
    const auto found = std::search(
        text.begin(), text.end(), lowerNeedle.begin(), lowerNeedle.end(),
        [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
    return found != text.end();
}

// A value that may name something outside the drawing: an address of the
// data: scheme (decoded in memory, however large what it holds), or CSS with
// an escape (which could spell one) or an import.
bool MayReachOutside(std::string_view value) {
    // Looks anywhere in the value, not just at its start, so "url(data:...)" is caught too. The
    // test is deliberately coarse: a plain value that merely contains a backslash also counts.
    return ContainsFolded(value, "data:") || value.find('\\') != std::string_view::npos ||
           ContainsFolded(value, "@import");
}

// Joins the text of everything below the node, so CSS split over several text and CDATA nodes is
// examined as one string.
std::string Text(const xmlNode* node) {
    xmlChar* content = xmlNodeGetContent(node);
    std::string text(NameOf(content));
    xmlFree(content);
    return text;
}

// Filters a libxml2 tree in place. Use one Cleaner for each drawing, as its count runs on through
// the recursion and is not reset.
class Cleaner {
public:
    // Cleans the nodes from first on and below; false when the drawing has
    // too many elements.
    bool Clean(xmlNode* first) {
        for (xmlNode* node = first; node;) {
            // Taken before Keep, since the node may be freed below.
            xmlNode* next = node->next;
            if (!Keep(node)) {
                // xmlFreeNode does not detach a node from its neighbours, so it is unlinked first.
                // What it holds is freed with it and is neither visited nor counted.
                xmlUnlinkNode(node);
                xmlFreeNode(node);
            } else if (node->type == XML_ELEMENT_NODE) {
                // Counted before going down, so the walk stops as soon as the limit is passed:
                // element 100000 is accepted, element 100001 makes each level return false.
                if (++elements_ > kMaxSvgElements || !Clean(node->children))
                    return false;
            }
            node = next;
        }
        return true;
    }

private:
    // Decides whether the node stays, and also strips attributes from an element that does; its
    // children are left to Clean.
    static bool Keep(xmlNode* node) {
        switch (node->type) {
        case XML_TEXT_NODE:
        case XML_CDATA_SECTION_NODE:
            return true;
        case XML_ELEMENT_NODE:
            break;
        default:
            // Processing instructions (a style sheet to load), entity
            // references, comments.
            return false;
        }
        // Compared by namespace address, since a document may bind any prefix to it.
        if (node->ns &&
            std::strcmp(reinterpret_cast<const char*>(node->ns->href), kXIncludeNamespace) == 0)
            return false;
        // A style element is dropped whole, not edited, when its CSS fails the test.
        if (NameOf(node->name) == "style" && MayReachOutside(Text(node)))
            return false;
        for (xmlAttr* attribute = node->properties; attribute;) {
            // Taken first, because xmlRemoveProp frees the attribute.
            xmlAttr* next = attribute->next;
            xmlChar* raw = xmlNodeListGetString(node->doc, attribute->children, 1);
            const std::string value(NameOf(raw));
            xmlFree(raw);
            // Only references to the drawing's own elements.
            const bool drop = NameOf(attribute->name) == "href" ? value.rfind('#', 0) != 0
                                                                : MayReachOutside(value);
            // libxml2 keeps a bound prefix apart from the name, so "href" covers xlink:href as
            // well. "#a" stays, while "other.svg#a" and an empty href are removed.
            if (drop)
                xmlRemoveProp(attribute);
            attribute = next;
        }
        return true;
    }

    // Elements kept so far in the whole tree, not at one level.
    int elements_ = 0;
};

using XmlDocument = std::unique_ptr<xmlDoc, void (*)(xmlDocPtr)>;

// The cleaned drawing as text, or empty with error set.
std::string CleanedSvg(std::string_view svg, std::string& error) {
    // xmlReadMemory takes its length as an int, so a longer text must be turned away before the
    // cast.
    if (svg.size() > static_cast<std::size_t>(INT_MAX)) {
        error = "the drawing is too large";
        return {};
    }
    // No network, no DTD loaded, no entity substituted.
    XmlDocument document(xmlReadMemory(svg.data(), static_cast<int>(svg.size()), "drawing.svg",
                                       nullptr,
                                       XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING),
                         xmlFreeDoc);
    // A failed parse and a document without a root both end as null here.
    xmlNode* root = document ? xmlDocGetRootElement(document.get()) : nullptr;
    if (!root) {
        error = "not a well-formed SVG drawing";
        return {};
    }
    // A drawing that declares entities is refused outright. One with a plain DOCTYPE is accepted,
    // and its internal subset is removed so that it is not written to the cleaned text.
    if (xmlDtd* dtd = document->intSubset) {
        for (const xmlNode* node = dtd->children; node; node = node->next)
            if (node->type == XML_ENTITY_DECL) {
                error = "the drawing declares entities of its own";
                return {};
            }
        // Unlinked, then freed, then the pointer cleared: otherwise the dump or xmlFreeDoc could
        // reach freed memory.
        xmlUnlinkNode(reinterpret_cast<xmlNode*>(dtd));
        xmlFreeDtd(dtd);
        document->intSubset = nullptr;
    }
    if (NameOf(root->name) != "svg") {
        error = "not an SVG drawing";
        return {};
    }
    // Only the root is changed in this tree. With a null prefix it is written as a default xmlns,
    // so children without a namespace take it on when the cleaned text is parsed again.
    if (!root->ns)
        xmlSetNs(root, xmlNewNs(root, reinterpret_cast<const xmlChar*>(kSvgNamespace), nullptr));
    Cleaner cleaner;
    // Starts at the document's children, not at the root, so that comments and processing
    // instructions before and after the root are removed too.
    if (!cleaner.Clean(document->children)) {
        error = "the drawing has more than " + std::to_string(kMaxSvgElements) + " elements";
        return {};
    }
    xmlChar* bytes = nullptr;
    int size = 0;
    // The buffer is allocated by libxml2 and copied before it is freed; a null buffer becomes
    // empty text, which RenderSvg treats as failure.
    xmlDocDumpMemory(document.get(), &bytes, &size);
    std::string text(reinterpret_cast<const char*>(bytes),
                     bytes ? static_cast<std::size_t>(size) : 0);
    xmlFree(bytes);
    return text;
}

// An RsvgHandle is a GObject, released by dropping its reference.
struct GObjectDeleter {
    void operator()(void* object) const { g_object_unref(object); }
};
// Owns an error that a GLib-style call stores through &error, and frees it on every way out. One
// holder serves one call, as such a call expects the pointer to be null.
struct GErrorHolder {
    GError* error = nullptr;
    ~GErrorHolder() {
        if (error)
            g_error_free(error);
    }
    // Returns a copy, so the message outlives the holder.
    std::string Message(const char* otherwise) const {
        return error && error->message ? error->message : otherwise;
    }
};

// The drawing's own size in pixels; its view box when it names no absolute
// size, a browser's default when it names neither.
void DrawingSize(RsvgHandle* handle, double& width, double& height) {
    // The size must be finite and above zero, because Draw divides by the larger side. A size that
    // fails this test is overwritten below.
    if (rsvg_handle_get_intrinsic_size_in_pixels(handle, &width, &height) && std::isfinite(width) &&
        std::isfinite(height) && width > 0 && height > 0)
        return;
    gboolean hasWidth = FALSE;
    gboolean hasHeight = FALSE;
    gboolean hasViewBox = FALSE;
    RsvgLength ignoredWidth{};
    RsvgLength ignoredHeight{};
    RsvgRectangle viewBox{};
    rsvg_handle_get_intrinsic_dimensions(handle, &hasWidth, &ignoredWidth, &hasHeight,
                                         &ignoredHeight, &hasViewBox, &viewBox);
    // A drawing with viewBox="0 0 24 24" and no width or height is taken as 24 x 24 pixels.
    if (hasViewBox && std::isfinite(viewBox.width) && std::isfinite(viewBox.height) &&
        viewBox.width > 0 && viewBox.height > 0) {
        width = viewBox.width;
        height = viewBox.height;
        return;
    }
    width = kDefaultWidth;
    height = kDefaultHeight;
}

// Runs in the child process only. On failure it returns nothing and leaves the reason in error,
// which DrawAndSend passes on.
std::optional<RgbImage> Draw(const std::string& cleaned, int maxSide, std::string& error) {
    GErrorHolder loadError;
    // No base file: librsvg then loads no file and no address at all.
    std::unique_ptr<RsvgHandle, GObjectDeleter> handle(rsvg_handle_new_from_data(
        reinterpret_cast<const guint8*>(cleaned.data()), cleaned.size(), &loadError.error));
    if (!handle) {
        error = "cannot read the drawing: " + loadError.Message("malformed");
        return std::nullopt;
    }
    // Set before the size is asked for, since lengths in physical units depend on it: 1in becomes
    // 96 pixels.
    rsvg_handle_set_dpi(handle.get(), 96);
    double width = 0;
    double height = 0;
    DrawingSize(handle.get(), width, height);
    // At most 1, so a small drawing is not enlarged. With maxSide 800, a 2000 x 500 drawing gets
    // the scale 0.4 and becomes 800 x 200.
    const double scale = std::min(1.0, maxSide / std::max(width, height));
    // The lower bound keeps very thin drawings drawable: 2000 x 1 at scale 0.4 would round to a
    // height of 0 and is given 1.
    const int pixelsWide = std::clamp(static_cast<int>(std::lround(width * scale)), 1, maxSide);
    const int pixelsHigh = std::clamp(static_cast<int>(std::lround(height * scale)), 1, maxSide);
    std::unique_ptr<cairo_surface_t, void (*)(cairo_surface_t*)> surface(
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pixelsWide, pixelsHigh),
        cairo_surface_destroy);
    std::unique_ptr<cairo_t, void (*)(cairo_t*)> cairo(cairo_create(surface.get()), cairo_destroy);
    // cairo_create on a failed surface gives a context in an error state, so this one check covers
    // both.
    if (cairo_status(cairo.get()) != CAIRO_STATUS_SUCCESS) {
        error = "cannot draw the drawing: no memory";
        return std::nullopt;
    }
    // White goes down before the drawing, so transparent parts show white and every pixel ends up
    // opaque.
    cairo_set_source_rgb(cairo.get(), 1, 1, 1);
    cairo_paint(cairo.get());
    // librsvg fits the drawing into this rectangle, which does the scaling; no cairo
    // transformation is needed.
    const RsvgRectangle viewport{0, 0, static_cast<double>(pixelsWide),
                                 static_cast<double>(pixelsHigh)};
    GErrorHolder drawError;
    if (!rsvg_handle_render_document(handle.get(), cairo.get(), &viewport, &drawError.error)) {
        error = "cannot draw the drawing: " + drawError.Message("failed");
        return std::nullopt;
    }
    // Pending drawing must reach the memory before the pixels are read directly.
    cairo_surface_flush(surface.get());
    RgbImage image;
    image.width = pixelsWide;
    image.height = pixelsHigh;
    // Three bytes a pixel, rows without padding. The cast comes first so that the product is not
    // computed as an int.
    image.pixels.resize(static_cast<std::size_t>(pixelsWide) * pixelsHigh * 3);
    const unsigned char* data = cairo_image_surface_get_data(surface.get());
    // Cairo may pad its rows, so the distance between them is asked for and not taken as four
    // times the width.
    const int stride = cairo_image_surface_get_stride(surface.get());
    for (int y = 0; y < pixelsHigh; ++y)
        for (int x = 0; x < pixelsWide; ++x) {
            // Opaque (drawn over white): the colour needs no unpremultiplying.
            std::uint32_t pixel = 0;
            // Cairo stores the pixel as a 32-bit number in the machine's byte order, so shifting
            // the whole number works on either order: 0xFFFF8000 gives 255, 128, 0.
            std::memcpy(&pixel, data + static_cast<std::size_t>(y) * stride + x * 4, 4);
            unsigned char* rgb = &image.pixels[(static_cast<std::size_t>(y) * pixelsWide + x) * 3];
            rgb[0] = static_cast<unsigned char>(pixel >> 16);
            rgb[1] = static_cast<unsigned char>(pixel >> 8);
            rgb[2] = static_cast<unsigned char>(pixel);
        }
    return image;
}

// What the drawing process sends back: the size (0 x 0 on failure), then
// the pixels or the reason.
struct DrawnHeader {
    // Sent as raw bytes, which works because both ends are the same program after a fork. An 800 x
    // 200 picture sends 800, 200 and 480000; a failure sends 0, 0 and the length of its message.
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint32_t bytes = 0;
};

// A pipe may take only part of the data in one write, so it goes on from where the last one
// stopped. It blocks while the pipe is full, until the parent reads.
bool WriteAll(int fd, const void* data, std::size_t size) {
    const auto* at = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = ::write(fd, at, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        at += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// The whole life of the child: limits, drawing, reply, exit. The limits come before Draw so that
// they cover all of librsvg's work.
[[noreturn]] void DrawAndSend(const std::string& cleaned, int maxSide, int fd) {
    // One thread for librsvg's filters: the import shares the machine.
    ::setenv("RAYON_NUM_THREADS", "1", 1);
    // Passing the soft limit raises SIGXCPU, which the parent recognises in the exit status; the
    // hard limit one second later ends a process that survives it.
    const rlimit cpu{kMaxSvgDrawSeconds, kMaxSvgDrawSeconds + 1};
    ::setrlimit(RLIMIT_CPU, &cpu);
    const rlimit noCore{0, 0}; // one that overruns its time leaves nothing behind
    ::setrlimit(RLIMIT_CORE, &noCore);
    std::string error;
    std::optional<RgbImage> image;
    try {
        image = Draw(cleaned, maxSide, error);
    } catch (...) {
        // This copy of the importer must never go on importing.
        ::_exit(1);
    }
    // Width and height stay 0 on failure, which tells the parent that a message follows.
    DrawnHeader header;
    if (image) {
        header.width = image->width;
        header.height = image->height;
        header.bytes = static_cast<std::uint32_t>(image->pixels.size());
    } else {
        header.bytes = static_cast<std::uint32_t>(error.size());
    }
    // The header goes first, since it tells the parent how many bytes to expect.
    const bool sent = WriteAll(fd, &header, sizeof header) &&
                      (image ? WriteAll(fd, image->pixels.data(), image->pixels.size())
                             : WriteAll(fd, error.data(), error.size()));
    // No exit handlers: they belong to the importing process.
    ::_exit(sent ? 0 : 1);
}

// Reads size bytes before the deadline; false on an early end or the
// deadline passing.
bool ReadAll(int fd, void* data, std::size_t size, std::chrono::steady_clock::time_point deadline) {
    // The deadline is a moment, not a duration, so the calls for the header and for the body share
    // one allowance.
    auto* at = static_cast<char*>(data);
    while (size > 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // Less than a full millisecond counts as none. This also keeps a negative timeout from
        // poll, which would wait without end.
        if (left.count() <= 0)
            return false;
        // Waiting in poll first keeps a silent child from blocking read beyond the deadline. After
        // an interruption the remaining time is worked out anew.
        pollfd ready{fd, POLLIN, 0};
        const int polled = ::poll(&ready, 1, static_cast<int>(left.count()));
        if (polled < 0 && errno == EINTR)
            continue;
        if (polled <= 0)
            return false;
        const ssize_t got = ::read(fd, at, size);
        if (got < 0 && errno == EINTR)
            continue;
        // Zero is the end of the pipe: the child went away before sending everything.
        if (got <= 0)
            return false;
        at += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

// librsvg has no bound on the time a drawing takes (a few thousand
// blurred or masked shapes take minutes), so each drawing is drawn in a
// process of its own with a limit on its processor time, and a generous
// one on the time it may take in all in case it waits on something. The
// importing process never starts librsvg, its threads or its fonts itself.
std::optional<RgbImage> DrawInChild(const std::string& cleaned, int maxSide, std::string& error) {
    int pipe[2];
    // Close-on-exec keeps both ends out of any program the importer starts. The forked child still
    // has them, as it calls no exec.
    if (::pipe2(pipe, O_CLOEXEC) != 0) {
        error = std::string("cannot draw the drawing: ") + std::strerror(errno);
        return std::nullopt;
    }
    FileDescriptor reading(pipe[0]);
    FileDescriptor writing(pipe[1]);
    const pid_t child = ::fork();
    if (child < 0) {
        error = std::string("cannot draw the drawing: ") + std::strerror(errno);
        return std::nullopt;
    }
    // Does not return, so everything below runs in the parent only.
    if (child == 0)
        DrawAndSend(cleaned, maxSide, writing.Get());
    // A pipe reports its end only when no writer is left. With the parent's copy open, a child
    // that died early would go unnoticed until the deadline.
    writing = FileDescriptor(-1);
    const auto deadline = std::chrono::steady_clock::now() + kMaxSvgWaitSeconds;
    DrawnHeader header;
    std::optional<RgbImage> image;
    bool complete = ReadAll(reading.Get(), &header, sizeof header, deadline);
    // The header is checked before anything is allocated from it: both sides within maxSide, and a
    // byte count that fits them, such as 480000 for 800 x 200.
    const bool drawn = complete && header.width > 0 && header.height > 0 &&
                       header.width <= maxSide && header.height <= maxSide &&
                       header.bytes == static_cast<std::uint32_t>(header.width) * header.height * 3;
    if (drawn) {
        image.emplace();
        image->width = header.width;
        image->height = header.height;
        image->pixels.resize(header.bytes);
        complete = ReadAll(reading.Get(), image->pixels.data(), header.bytes, deadline);
    } else if (complete && header.width == 0 && header.bytes <= 4096) {
        // The child's message, held to 4096 bytes before the string is resized. If it arrives only
        // in part, the text is replaced below.
        error.resize(header.bytes);
        complete = ReadAll(reading.Get(), error.data(), header.bytes, deadline);
    } else {
        // A missing header, or one that fits neither kind of reply.
        complete = false;
    }
    ::kill(child, SIGKILL); // gone already, unless it overran the deadline
    // The child must be reaped even after a full reply, or it would remain as a zombie; its status
    // also tells why an incomplete reply broke off.
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // A complete reply without an image falls through to the end, with the child's own message in
    // error.
    if (complete && image)
        return image;
    // The signal is tested before the clock, so a child stopped for its processor time is reported
    // as such even if the deadline has passed too. The SIGKILL sent above is not mistaken for it.
    if (!complete) {
        if (WIFSIGNALED(status) && WTERMSIG(status) == SIGXCPU)
            error = "drawing it takes more than " + std::to_string(kMaxSvgDrawSeconds) +
                    " s of processor time";
        else if (std::chrono::steady_clock::now() >= deadline)
            error =
                "drawing it took longer than " + std::to_string(kMaxSvgWaitSeconds.count()) + " s";
        else
            error = "the drawing process failed";
    }
    return std::nullopt;
}

} // namespace

// The length test keeps the subtraction from wrapping. A four-character needle in a four-character
// tail can only match as a whole, so "Map.SVG" passes and "map.svg.txt" does not.
bool IsSvgPath(std::string_view path) {
    return path.size() >= 4 && ContainsFolded(path.substr(path.size() - 4), ".svg");
}

// Passing true for root makes the text a document of its own, with the namespace declared on its
// outer element.
std::string InlineSvgText(const xmlNode* svg) {
    std::string out;
    WriteElement(out, svg, true);
    return out;
}

// The original text goes no further than CleanedSvg; the child draws only what that returns.
std::optional<RgbImage> RenderSvg(std::string_view svg, int maxSide, std::string& error) {
    const std::string cleaned = CleanedSvg(svg, error);
    // CleanedSvg has already put its reason in error, and no process is started.
    if (cleaned.empty())
        return std::nullopt;
    return DrawInChild(cleaned, maxSide, error);
}

} // namespace ulklibrary
