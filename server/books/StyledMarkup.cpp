#include "StyledMarkup.h"

#include "text/Utf8.h"

#include <algorithm>
#include <string_view>

namespace ulklibrary {

namespace {

// The reader keeps 512 characters of text between two tags; one is kept for
// the blank that ends a paragraph.
constexpr std::size_t kMaxPieceChars = 511;
// A tag the reader's layout ignores.
constexpr std::string_view kPieceBreak = "<WBR>";
// U+2039: 0x8B of the code page, which stands in for "<" as it always did.
constexpr std::string_view kSingleLeftAngle = "\xE2\x80\xB9";
// A "<" of the text while it is written: whether it stays "<" depends on
// what follows it, which is known once the whole block is written. The
// imported text holds no control characters.
constexpr char kLess = '\x01';

bool IsSpace(char c) {
    return c == ' ' || (c >= 9 && c <= 13);
}

struct EffectiveStyle {
    bool bold = false;
    bool italic = false;
    bool code = false;
    bool sup = false;
    int link = -1; // into the links, only of one that leads to a page
    bool operator==(const EffectiveStyle&) const = default;
};

// An element of code: the byte of the raw markup where its " lt" would go
// (before the ">" of its opening tag), and where it ends.
struct CodeElement {
    std::size_t mark = 0;
    std::size_t end = std::string::npos;
};

// Writes each "<" of the text as itself where the reader's tokenizer keeps
// it as text (before whitespace, "<" or ">"; not at a token's start before
// ">" or a tag; "<<" at a token's start), else as U+2039; marks each code element holding such a
// stand-in and no genuine U+2039 with lt, so that a reader may draw them as
// "<" again.
std::string ResolveLessThanSigns(const std::string& raw, const std::vector<CodeElement>& code) {
    std::vector<std::size_t> signs;
    std::vector<bool> tokenStart;
    bool inTag = false;
    bool start = true;
    for (std::size_t k = 0; k < raw.size(); ++k) {
        const char c = raw[k];
        if (inTag) {
            if (c == '>') {
                inTag = false;
                start = true;
            }
        } else if (c == '<') {
            inTag = true;
        } else if (c == kLess) {
            signs.push_back(k);
            tokenStart.push_back(start);
            start = false;
        } else if (!IsSpace(c)) {
            start = false;
        }
    }
    // What a "<" may stay depends on how the next character is written.
    std::vector<bool> kept(signs.size());
    for (std::size_t j = signs.size(); j-- > 0;) {
        const std::size_t k = signs[j];
        const bool atStart = tokenStart[j];
        if (k + 1 == raw.size()) {
            kept[j] = !atStart;
            continue;
        }
        const char next = raw[k + 1];
        if (IsSpace(next))
            kept[j] = true;
        else if (next == kLess)
            kept[j] = kept[j + 1];
        else if (next == '>' || next == '<')
            kept[j] = !atStart; // "<<" at a token's start takes a tag's "<" as text
        else
            kept[j] = false;
    }
    // "<<" at a token's start is two characters of text, whatever follows.
    for (std::size_t j = 0; j + 1 < signs.size(); ++j)
        if (tokenStart[j] && signs[j + 1] == signs[j] + 1)
            kept[j] = kept[j + 1] = true;
    std::vector<bool> marked(code.size());
    for (std::size_t e = 0; e < code.size(); ++e) {
        const std::size_t end = std::min(code[e].end, raw.size());
        bool standIn = false;
        for (std::size_t j = 0; j < signs.size(); ++j)
            standIn = standIn || (signs[j] > code[e].mark && signs[j] < end && !kept[j]);
        const std::size_t genuine = raw.find(kSingleLeftAngle, code[e].mark);
        marked[e] = standIn && (genuine == std::string::npos || genuine >= end);
    }
    std::string out;
    out.reserve(raw.size() + signs.size() * 2 + code.size() * 3);
    std::size_t sign = 0;
    std::size_t element = 0;
    for (std::size_t k = 0; k < raw.size(); ++k) {
        while (element < code.size() && code[element].mark == k) {
            if (marked[element])
                out += " lt";
            ++element;
        }
        if (raw[k] == kLess)
            out += kept[sign++] ? std::string_view("<") : kSingleLeftAngle;
        else
            out.push_back(raw[k]);
    }
    return out;
}

class MarkupWriter {
public:
    MarkupWriter(const TextBlock& block, std::size_t from, std::size_t to,
                 const std::vector<LinkTarget>& links, const std::vector<PlaceName>& places)
        : block_(block), text_(block.text), from_(from), to_(to), links_(links), places_(places) {}

    std::string Write() {
        out_.reserve((to_ - from_) + (to_ - from_) / 16 + 16);
        if (block_.codeBlock)
            OpenCode("<PRE");
        const bool row = !block_.cells.empty();
        // A row cut inside a cell goes on in a cell of its own.
        if (row && from_ > 0 &&
            std::none_of(block_.cells.begin(), block_.cells.end(),
                         [&](const TextBlock::Cell& cell) { return cell.at == from_; }))
            Tag(CellTag(Cell(from_)));
        while (place_ < places_.size() && places_[place_].at < from_)
            ++place_;
        for (std::size_t i = from_; i < to_; ++i) {
            if (IsWordStart(i))
                WordStart(i);
            else if (piece_ >= kMaxPieceChars && !utf8::IsContinuation(text_[i]))
                Tag(kPieceBreak); // a word longer than a piece: the reader shows a blank here
            const char c = text_[i];
            if (c == '\n') {
                // The blank carried to the next line stands for the break,
                // except after a paragraph's first piece, which carries none.
                if (firstPiece_)
                    Text(' ');
                Tag("<BR>");
                continue;
            }
            Text(c == '<' ? kLess : c);
        }
        const bool end = to_ == text_.size();
        if (end)
            for (; cell_ < block_.cells.size(); ++cell_)
                StartCell(block_.cells[cell_]);
        Text(' ');
        Change(EffectiveStyle{}, {}, false);
        if (end)
            for (; place_ < places_.size(); ++place_)
                Tag("<TARGET " + places_[place_].name + ">");
        if (block_.codeBlock) {
            Tag("</PRE>");
            code_.front().end = out_.size();
        }
        return ResolveLessThanSigns(out_, code_);
    }

private:
    bool IsWordStart(std::size_t i) const {
        return i == from_ || text_[i - 1] == ' ' || text_[i - 1] == '\n';
    }

    // The character after the end of the word at i and the blank or line
    // break that ends it.
    std::size_t WordEnd(std::size_t i) const {
        std::size_t end = i;
        while (end < to_ && text_[end] != ' ' && text_[end] != '\n')
            ++end;
        return std::min(end + 1, to_);
    }

    TextStyle StyleAt(std::size_t i) {
        while (change_ < block_.styles.size() && block_.styles[change_].at <= i)
            style_ = block_.styles[change_++].style;
        return style_;
    }

    int LinkOf(const TextStyle& style) const {
        if (style.link < 0 || static_cast<std::size_t>(style.link) >= links_.size() ||
            links_[static_cast<std::size_t>(style.link)].page < 0)
            return -1;
        return style.link;
    }

    // A word takes the look of its first character; a link anywhere in it
    // takes the whole word, so that no part of a link's text falls out.
    EffectiveStyle WordStyle(std::size_t i, std::size_t end) {
        const TextStyle style = StyleAt(i);
        EffectiveStyle wanted{style.bold, style.italic, style.code, style.sup, LinkOf(style)};
        for (std::size_t c = change_;
             wanted.link < 0 && c < block_.styles.size() && block_.styles[c].at < end; ++c)
            wanted.link = LinkOf(block_.styles[c].style);
        return wanted;
    }

    TextBlock::Cell Cell(std::size_t at) const {
        TextBlock::Cell cell{at, false};
        for (const TextBlock::Cell& before : block_.cells)
            if (before.at <= at)
                cell = {at, before.header};
        return cell;
    }

    static std::string CellTag(const TextBlock::Cell& cell) {
        return cell.header ? "<TH>" : "<TD>";
    }

    void StartCell(const TextBlock::Cell& cell) {
        Change(EffectiveStyle{}, {}, false); // the cell's blank stays inside it
        Tag(CellTag(cell));
    }

    void WordStart(std::size_t i) {
        for (; cell_ < block_.cells.size() && block_.cells[cell_].at <= i; ++cell_)
            if (block_.cells[cell_].at >= from_)
                StartCell(block_.cells[cell_]);
        const std::size_t end = WordEnd(i);
        const EffectiveStyle wanted = WordStyle(i, end);
        std::vector<std::string> targets;
        for (; place_ < places_.size() && places_[place_].at < end; ++place_)
            targets.push_back(places_[place_].name);
        Change(wanted, targets, true);
        const std::size_t word = utf8::CountCodePoints(std::string_view(text_).substr(i, end - i));
        if (piece_ > 0 && piece_ + word > kMaxPieceChars)
            Tag(kPieceBreak);
    }

    // The tags from current_ to wanted, the targets between the closing and
    // the opening ones. A blank that ends a style stands after its closing
    // tags, where the reader carries it to the next piece and may break,
    // unless it ends the paragraph's first piece, which carries none, or a
    // cell or the paragraph, which keep theirs (mayCarry false).
    void Change(const EffectiveStyle& wanted, const std::vector<std::string>& targets,
                bool mayCarry) {
        if (wanted == current_ && targets.empty())
            return;
        const EffectiveStyle& from = current_;
        std::string closing;
        if (from.link >= 0 && from.link != wanted.link)
            closing += "</A>";
        if (from.sup && !wanted.sup)
            closing += "</SUP>";
        const bool codeEnds = from.code && !wanted.code;
        if (codeEnds)
            closing += "</CODE>";
        if (from.italic && !wanted.italic)
            closing += "</I>";
        if (from.bold && !wanted.bold)
            closing += "</B>";
        const bool carry =
            mayCarry && !closing.empty() && !firstPiece_ && !out_.empty() && out_.back() == ' ';
        if (carry)
            out_.pop_back();
        if (!closing.empty())
            Tag(closing);
        if (codeEnds)
            code_.back().end = out_.size();
        if (carry)
            out_.push_back(' '); // skipped by the tokenizer after a tag: the carried blank
        for (const std::string& name : targets)
            Tag("<TARGET " + name + ">");
        if (!from.bold && wanted.bold)
            Tag("<B>");
        if (!from.italic && wanted.italic)
            Tag("<I>");
        if (!from.code && wanted.code)
            OpenCode("<CODE");
        if (!from.sup && wanted.sup)
            Tag("<SUP>");
        if (wanted.link >= 0 && from.link != wanted.link) {
            const LinkTarget& link = links_[static_cast<std::size_t>(wanted.link)];
            Tag("<A href=page" + std::to_string(link.page) +
                (link.name.empty() ? "" : "#" + link.name) + ">");
        }
        current_ = wanted;
    }

    void OpenCode(std::string_view open) {
        out_ += open;
        code_.push_back({out_.size(), std::string::npos});
        Tag(">");
    }

    void Tag(std::string_view tag) {
        out_ += tag;
        piece_ = 0;
        if (textWritten_)
            firstPiece_ = false;
    }

    void Text(char c) {
        out_.push_back(c);
        textWritten_ = true;
        piece_ += !utf8::IsContinuation(c);
    }

    const TextBlock& block_;
    const std::string& text_;
    std::size_t from_;
    std::size_t to_;
    const std::vector<LinkTarget>& links_;
    const std::vector<PlaceName>& places_;
    std::string out_;
    std::vector<CodeElement> code_;
    EffectiveStyle current_;
    TextStyle style_;
    std::size_t change_ = 0; // the next entry of block.styles to look at
    std::size_t cell_ = 0;   // the next cell
    std::size_t place_ = 0;  // the next place
    std::size_t piece_ = 0;  // characters since the last tag
    bool textWritten_ = false;
    bool firstPiece_ = true; // no tag has ended the paragraph's first piece yet
};

} // namespace

std::string StyledMarkup(const TextBlock& block, std::size_t from, std::size_t to,
                         const std::vector<LinkTarget>& links,
                         const std::vector<PlaceName>& places) {
    return MarkupWriter(block, from, to, links, places).Write();
}

} // namespace ulklibrary
