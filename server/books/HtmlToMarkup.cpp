#include "HtmlToMarkup.h"

#include "BookFolderReader.h"
#include "HtmlParser.h"
#include "HtmlToMarkupNodes.h"
#include "HtmlToMarkupNotes.h"
#include "ImportedText.h"
#include "SvgPicture.h"
#include "text/Utf8.h"
#include "text/Windows1252.h"

#include <libxml/tree.h>
#include <optional>

namespace ulklibrary {

namespace {

using namespace html;

// Deeper nesting is refused: no real book needs it, and the walk recurses.
constexpr int kMaxDepth = 400;

// U+2022, the bullet; 0x95 in the code page.
constexpr std::string_view kBullet = "\xE2\x80\xA2";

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

// U+00A0, the no-break space: the blanks a code line keeps.
constexpr std::string_view kNoBreakSpace = "\xC2\xA0";
constexpr int kTabColumns = 8;
// Lists that no <ul> or <ol> holds: the items next to each other make one.
constexpr int kLooseListId = 0;

// The marker of item number in a list of type ("1", "a", "A").
std::string ItemMarker(int number, const std::string& type) {
    if ((type == "a" || type == "A") && number >= 1 && number <= 26)
        return std::string(1, static_cast<char>((type == "a" ? 'a' : 'A') + number - 1)) + ". ";
    return std::to_string(number) + ". ";
}

class Converter {
public:
    explicit Converter(HtmlDocument& document) : document_(document) {}

    void FindNotes(const xmlNode* root) {
        notes_ = FindNoteReferences(root, document_.path);
        for (const auto& [note, reference] : notes_)
            references_.emplace(reference.node, &reference);
    }

    void Walk(const xmlNode* node, int depth) {
        if (depth > kMaxDepth)
            throw ImportError(document_.path + ": elements nested more than " +
                              std::to_string(kMaxDepth) + " deep");
        for (; node; node = node->next)
            Node(node, depth);
    }

    void Finish() { BreakBlock(); }

private:
    static std::string Convert(std::string_view utf8) { return KeptText(utf8); }

    struct OpenList {
        ListLevel level;
        int next = 1;
        std::string type;
    };

    // A note whose first word links back to its reference.
    struct NoteMarker {
        int link = -1;
        std::string label; // written before the note's text; empty when the note has its own
    };

    void Node(const xmlNode* node, int depth) {
        if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE)
            AppendText(reinterpret_cast<const char*>(node->content));
        else if (node->type == XML_ELEMENT_NODE)
            Element(node, depth);
    }

    void Warn(const std::string& what) {
        const std::string warning = document_.path + ": " + what;
        for (const std::string& known : document_.warnings)
            if (known == warning)
                return;
        document_.warnings.push_back(warning);
    }

    // Where the next character of text will stand.
    std::size_t Here() const {
        if (block_.text.empty())
            return 0;
        if (pendingLines_ > 0)
            return block_.text.size() + static_cast<std::size_t>(pendingLines_);
        return block_.text.size() + (blank_ ? 1 : 0);
    }

    void Anchor(const std::string& id) {
        if (document_.anchors.emplace(id, document_.blocks.size()).second)
            document_.anchorAt.emplace(id, Here());
    }

    // A note reference is parted from the word before it, so that its
    // link and its raised text begin a word of their own. One to a note of
    // this document gets a place its note links back to.
    bool Reference(const xmlNode* node) {
        if (Name(node) != "a")
            return false;
        const auto found = references_.find(node);
        if (found == references_.end()) {
            const std::string href = Attribute(node, "href");
            if (href.empty() || !IsMarkedReference(node))
                return false;
            const std::optional<ResolvedHref> target = ResolveHref(document_.path, href);
            if (!target || target->outside)
                return false;
        }
        if (!block_.text.empty() && pendingLines_ == 0)
            StartBlank();
        if (found != references_.end())
            Anchor(found->second->id);
        return true;
    }

    // An element a note reference leads to: its first word links back.
    void NoteStart(const xmlNode* node, const std::string& id) {
        const auto found = notes_.find(id);
        if (found == notes_.end() || LinksTo(node, document_.path, found->second.id))
            return;
        ResolvedHref back;
        back.path = document_.path;
        back.fragment = found->second.id;
        document_.links.push_back(back);
        NoteMarker marker;
        marker.link = static_cast<int>(document_.links.size() - 1);
        const xmlNode* holder = node;
        std::string text = KeptLine(Content(holder));
        if (text.empty() && node->parent) {
            holder = node->parent;
            text = KeptLine(Content(holder));
        }
        const std::string& label = found->second.label;
        const std::string firstWord = text.substr(0, text.find(' '));
        if (!label.empty() && firstWord.find(label) == std::string::npos)
            marker.label = label;
        noteMarker_ = marker;
    }

    void Element(const xmlNode* node, int depth) {
        const std::string_view name = Name(node);
        const bool reference = Reference(node);
        const std::string id = Attribute(node, "id");
        if (!id.empty())
            Anchor(id);
        if (name == "a")
            if (const std::string anchor = Attribute(node, "name"); !anchor.empty())
                Anchor(anchor);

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
        if (TableElement(node, name, depth) || LooseCell(node, name, depth))
            return;
        if (cells_ > 0 && (name == "br" || IsBlockElement(name) || HeadingLevel(name) > 0)) {
            // Lines within a cell: the row stays one block.
            LineBreak();
            Walk(node->children, depth + 1);
            LineBreak();
            return;
        }
        if (!id.empty() && !reference)
            NoteStart(node, id);
        if (name == "br") {
            if (pre_ > 0 || codeParagraph_ > 0)
                LineBreak();
            else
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
            column_ = 0;
            spaces_ = 0;
            return;
        }
        if (name == "ul" || name == "ol" || name == "menu") {
            BreakBlock();
            OpenList list;
            list.level = {++listCount_, name == "ol"};
            list.next = NumberAttribute(node, "start", 1);
            list.type = Attribute(node, "type");
            lists_.push_back(list);
            Walk(node->children, depth + 1);
            lists_.pop_back();
            BreakBlock();
            return;
        }
        if (name == "li") {
            ListItem(node, depth);
            return;
        }
        if (name == "figure") {
            Figure(node, depth);
            return;
        }
        if (IsBlockElement(name)) {
            BreakBlock();
            const bool code = HasClass(node, "code") && pre_ == 0;
            codeParagraph_ += code;
            Walk(node->children, depth + 1);
            BreakBlock();
            codeParagraph_ -= code;
            return;
        }
        const TextStyle outer = style_;
        if (IsOneOf(name, {"b", "strong"}))
            style_.bold = true;
        else if (IsOneOf(name, {"i", "em", "cite", "var", "dfn"}))
            style_.italic = true;
        else if (IsOneOf(name, {"code", "kbd", "samp", "tt"}))
            style_.code = pre_ == 0 && codeParagraph_ == 0;
        else if (name == "sup")
            style_.sup = true;
        else if (name == "a") {
            Link(node);
            if (reference)
                style_.sup = true;
        }
        Walk(node->children, depth + 1);
        style_ = outer;
    }

    void ListItem(const xmlNode* node, int depth) {
        BreakBlock();
        const bool loose = lists_.empty();
        if (loose)
            lists_.push_back({{kLooseListId, false}, 1, {}});
        OpenList& list = lists_.back();
        if (list.level.ordered) {
            const int number = NumberAttribute(node, "value", list.next);
            marker_ = ItemMarker(number, list.type);
            list.next = number + 1;
        } else {
            marker_ = std::string(kBullet) + " ";
        }
        Walk(node->children, depth + 1);
        BreakBlock();
        marker_.clear(); // an item without text of its own shows no marker
        if (loose)
            lists_.pop_back();
    }

    // Rows and cells of the outermost table; a table inside a cell is read
    // as lines of that cell.
    bool TableElement(const xmlNode* node, std::string_view name, int depth) {
        if (name == "table") {
            if (tables_ == 0) {
                BreakBlock();
                table_ = tableCount_++;
            }
            ++tables_;
            Walk(node->children, depth + 1);
            --tables_;
            if (tables_ == 0)
                BreakBlock();
            return true;
        }
        if (tables_ != 1 || cells_ > 0)
            return false;
        if (name == "tr") {
            BreakBlock();
            row_ = true;
            Walk(node->children, depth + 1);
            BreakBlock();
            row_ = false;
            return true;
        }
        if ((name == "td" || name == "th") && row_) {
            StartCell(name == "th");
            const TextStyle outer = style_;
            style_.bold = style_.bold || header_;
            ++cells_;
            Walk(node->children, depth + 1);
            --cells_;
            style_ = outer;
            return true;
        }
        return false;
    }

    // A cell that makes no cell of a row (of a table inside a cell): its
    // text parted from its neighbours.
    bool LooseCell(const xmlNode* node, std::string_view name, int depth) {
        if (name != "td" && name != "th")
            return false;
        StartBlank();
        Walk(node->children, depth + 1);
        StartBlank();
        return true;
    }

    // Every cell's text ends in a blank, so that readers that read the row
    // as one paragraph keep the cells apart.
    void StartCell(bool header) {
        header_ = header;
        pendingLines_ = 0;
        blank_ = false;
        if (block_.text.empty()) {
            block_.cells.push_back({0, header});
            return;
        }
        if (block_.text.back() != ' ')
            Emit(" ", block_.styles.back().style);
        block_.cells.push_back({block_.text.size(), header});
    }

    // A figure's caption is the caption of its picture, shown with it; only
    // a figure without a picture shows its caption as text.
    void Figure(const xmlNode* node, int depth) {
        BreakBlock();
        const std::size_t images = document_.images.size();
        std::vector<const xmlNode*> captions;
        for (const xmlNode* child = node->children; child; child = child->next) {
            if (child->type == XML_ELEMENT_NODE && Name(child) == "figcaption")
                captions.push_back(child);
            else
                Node(child, depth + 1);
        }
        if (document_.images.size() == images)
            for (const xmlNode* caption : captions)
                Node(caption, depth + 1);
        BreakBlock();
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
        block.lists = Lists();
        document_.blocks.push_back(std::move(block));
    }

    void AppendText(const char* utf8) {
        if (utf8)
            AppendConverted(Convert(utf8));
    }

    void AppendConverted(std::string_view text) {
        for (std::size_t i = 0; i < text.size(); ++i) {
            const char c = text[i];
            if (pre_ > 0) {
                PreformattedCharacter(c);
                continue;
            }
            if (windows1252::IsWhitespace(c)) {
                if (!blank_)
                    StartBlank();
                continue;
            }
            Visible(std::string_view(&c, 1), style_);
        }
    }

    // A code line keeps its blanks: a single one between words as a blank,
    // where a line may wrap; indentation and longer runs as no-break
    // spaces, which every reader counts as written. Tabs stop every eight
    // columns.
    void PreformattedCharacter(char c) {
        if (c == '\n') {
            LineBreak();
            column_ = 0;
            spaces_ = 0;
            return;
        }
        if (c == '\r')
            return;
        if (c == '\t') {
            spaces_ += kTabColumns - (column_ + spaces_) % kTabColumns;
            return;
        }
        if (windows1252::IsWhitespace(c)) {
            ++spaces_;
            return;
        }
        if (spaces_ > 0) {
            if (column_ == 0 || spaces_ > 1) {
                for (int i = 0; i < spaces_; ++i)
                    Visible(kNoBreakSpace, style_);
            } else {
                Visible(" ", style_);
            }
            column_ += spaces_;
            spaces_ = 0;
        }
        Visible(std::string_view(&c, 1), style_);
        column_ += utf8::IsContinuation(c) ? 0 : 1;
    }

    // A blank belongs to the text before it, so that a link or a bold word
    // does not begin with one.
    void StartBlank() {
        blank_ = true;
        blankStyle_ = block_.styles.empty() ? style_ : block_.styles.back().style;
        noteWord_ = -1;
    }

    // A line break within the block (of a code block or a table cell),
    // where the block holds text already; lines of code may be empty.
    void LineBreak() {
        noteWord_ = -1;
        blank_ = false;
        if (block_.text.empty())
            return;
        if (pre_ > 0)
            ++pendingLines_;
        else
            pendingLines_ = std::max(pendingLines_, 1);
    }

    std::vector<ListLevel> Lists() const {
        std::vector<ListLevel> levels;
        for (const OpenList& list : lists_)
            levels.push_back(list.level);
        return levels;
    }

    // The first character of a block: what the block is, its list marker.
    void Begin() {
        block_.level = heading_;
        block_.codeBlock = pre_ > 0 || codeParagraph_ > 0;
        block_.lists = Lists();
        if (row_) {
            block_.table = table_;
            if (block_.cells.empty())
                block_.cells.push_back({0, header_});
        }
        if (!marker_.empty()) {
            block_.listItem = true;
            TextStyle style;
            if (noteMarker_) {
                // A note that is a list item: its number leads back.
                style.link = noteMarker_->link;
                noteMarker_.reset();
            }
            Emit(std::string_view(marker_).substr(0, marker_.size() - 1), style);
            Emit(" ", style);
            marker_.clear();
        }
    }

    // A character of text that is no whitespace of the page (a no-break
    // space, or an inner blank of a code line, is one).
    void Visible(std::string_view bytes, TextStyle style) {
        if (block_.text.empty())
            Begin();
        if (pendingLines_ > 0) {
            const TextStyle before = block_.styles.back().style;
            for (int i = 0; i < pendingLines_; ++i)
                Emit("\n", before);
            pendingLines_ = 0;
            blank_ = false;
        }
        if (blank_ && !block_.text.empty() && block_.text.back() != ' ')
            Emit(" ", blankStyle_);
        blank_ = false;
        if (noteMarker_) {
            if (noteMarker_->label.empty()) {
                noteWord_ = noteMarker_->link;
            } else {
                TextStyle marker;
                marker.link = noteMarker_->link;
                Emit(noteMarker_->label, marker);
                Emit(" ", marker);
            }
            noteMarker_.reset();
        }
        if (noteWord_ >= 0)
            style.link = noteWord_;
        Emit(bytes, style);
    }

    void Emit(std::string_view bytes, const TextStyle& style) {
        if (block_.styles.empty() || !(block_.styles.back().style == style))
            block_.styles.push_back({block_.text.size(), style});
        block_.text.append(bytes);
    }

    void BreakBlock() {
        blank_ = false;
        pendingLines_ = 0;
        noteWord_ = -1;
        if (block_.text.empty()) {
            block_ = TextBlock();
            return;
        }
        // A row's last cell ends in the blank every paragraph ends in.
        if (block_.text.back() == ' ' &&
            (block_.cells.empty() || block_.cells.back().at < block_.text.size()))
            block_.text.pop_back();
        document_.blocks.push_back(std::move(block_));
        block_ = TextBlock();
    }

    HtmlDocument& document_;
    std::map<std::string, NoteReference> notes_;                // by the id of the note
    std::map<const xmlNode*, const NoteReference*> references_; // by the reference's <a>
    TextBlock block_;
    TextStyle style_;
    bool blank_ = false;
    TextStyle blankStyle_;
    int pendingLines_ = 0; // line breaks not written yet
    int heading_ = 0;
    int pre_ = 0;
    int codeParagraph_ = 0; // inside a paragraph marked as code: lines from <br>
    int column_ = 0;        // of the code line, in characters
    int spaces_ = 0;        // blanks of the code line not written yet
    std::vector<OpenList> lists_;
    int listCount_ = 0;
    std::string marker_; // of the list item whose text has not begun
    int tables_ = 0;     // open tables
    int table_ = -1;
    int tableCount_ = 0;
    bool row_ = false;
    bool header_ = false;
    int cells_ = 0;
    std::optional<NoteMarker> noteMarker_;
    int noteWord_ = -1; // the link back of the note's first word, while it lasts
};

} // namespace

HtmlDocument ConvertHtml(const std::string& path, std::string_view bytes) {
    HtmlDocument document;
    document.path = path;
    const HtmlTree tree = ParseHtml(path, bytes);
    Converter converter(document);
    converter.FindNotes(xmlDocGetRootElement(tree.get()));
    converter.Walk(xmlDocGetRootElement(tree.get()), 0);
    converter.Finish();
    return document;
}

} // namespace ulklibrary
