/*
 * Turns a stream of markup tokens into runs of text, one for each call of NextRun. Tags produce no
 * run themselves: they change state that the next text token picks up. Some of that state lasts
 * until a closing tag, such as bold, list depth or the open anchor; the rest belongs to one run
 * only and is reset once delivered, such as paragraph starts, line breaks, cell starts and
 * targets. Inline styles and anchors are handled in NextRun, which passes the remaining tags to
 * ReadLayoutTag.
 */
#include "RunBuilder.h"

#include "TextRun.h"
#include "text/Utf8.h"

#include <algorithm>
#include <cstring>

RunBuilder::RunBuilder(const char* text, unsigned int length) {
    m_tokenizer.Reset();
    m_tokenizer.SetInput(text, length);
}

bool RunBuilder::NextRun(MarkupRun& out) {
    // Names handed out with the previous run are dropped only now, before new ones are collected;
    // names not yet delivered stay.
    if (m_targetsDelivered) {
        m_targets.clear();
        m_targetsDelivered = false;
    }
    HTMLToken token;
    while (m_tokenizer.NextToken(token) != TokenEnd) {
        switch (token.kind) {
        case TokenText: {
            // A NUL byte inside the page ends the token's C string; a run
            // needs at least one character. The blank carried over is kept
            // even when the run starts a paragraph: every later offset
            // counts it.
            const std::string_view text(token.text, std::strlen(token.text));
            // The token's own count covers its full length, so it holds only when no NUL cut the
            // text short; otherwise the shorter text is counted afresh.
            const int characters = text.size() == static_cast<std::size_t>(token.length)
                                       ? token.characters
                                       : static_cast<int>(utf8::CountCodePoints(text));
            // Bytes that start no character (stray continuation bytes, in
            // text that is not UTF-8) make no run, as an empty text makes
            // none.
            if (characters == 0 && !m_pendingBlank)
                break;
            // A run is certain from here on. A token that left above has used up nothing, so the
            // pending flags, counts and targets still wait for the next text.
            out.leadingBlank = m_pendingBlank;
            out.tokenText = text;
            out.tokenCharacters = characters;
            out.flags = m_style | m_layoutFlags | CodeFlags() | (m_supDepth > 0 ? RUN_SUP : 0u) |
                        (m_tableDepth > 0 ? RUN_IN_TABLE : 0u) |
                        (m_inHeaderCell ? RUN_TABLE_HEADER : 0u);
            // The run gets the address of m_link, which the next anchor overwrites, so a caller
            // must be done with it before calling again.
            out.link = m_inAnchor ? &m_link : nullptr;
            out.listLevel = m_listDepth;
            out.lineBreaks = m_lineBreaks;
            out.cellStarts = m_cellStarts;
            m_lineBreaks = 0;
            m_cellStarts = 0;
            out.targets = m_targets;
            m_targetsDelivered = true;
            m_layoutFlags = 0;
            // The paragraph flag has to be tested before it is cleared below. A run that starts a
            // paragraph leaves no blank to carry; after another run, "one" makes the next run
            // start with a blank, while "one " or an empty text does not.
            if (m_style & RUN_PARAGRAPH)
                m_pendingBlank = false;
            else
                m_pendingBlank = text.empty() ? false : text.back() != ' ';
            // Only the first run of a paragraph or an anchor carries these two flags. RUN_LINK
            // stays set, so later runs of the same anchor still count as link text.
            m_style &= ~(RUN_PARAGRAPH | RUN_OWNS_LINK);
            return true;
        }
        case TokenBold:
            m_style |= RUN_BOLD;
            break;
        case TokenEndBold:
            m_style &= ~RUN_BOLD;
            break;
        case TokenItalic:
            m_style |= RUN_ITALIC;
            break;
        case TokenEndItalic:
            m_style &= ~RUN_ITALIC;
            break;
        case TokenParagraph:
        case TokenEndParagraph:
            m_style |= RUN_PARAGRAPH;
            break;
        case TokenH1:
            m_style |= RUN_H1 | RUN_PARAGRAPH;
            break;
        case TokenH2:
            m_style |= RUN_H2 | RUN_PARAGRAPH;
            break;
        case TokenH3:
            m_style |= RUN_H3 | RUN_PARAGRAPH;
            break;
        case TokenEndH1:
            // The end of a heading also starts a paragraph, so text right after it does not
            // continue the heading's line of runs.
            m_style = (m_style & ~RUN_H1) | RUN_PARAGRAPH;
            break;
        case TokenEndH2:
            m_style = (m_style & ~RUN_H2) | RUN_PARAGRAPH;
            break;
        case TokenEndH3:
            m_style = (m_style & ~RUN_H3) | RUN_PARAGRAPH;
            break;
        case TokenAnchor:
            // "<A href=page3" gives " href=page3"; "<A" gives "".
            m_link.assign(token.text + 2);
            m_inAnchor = true;
            m_style |= RUN_LINK | RUN_OWNS_LINK;
            break;
        case TokenEndAnchor:
            // Clearing the owning flag too means that an anchor without text
            // hands its link to no later run.
            m_style &= ~(RUN_LINK | RUN_OWNS_LINK);
            m_inAnchor = false;
            break;
        default:
            ReadLayoutTag(token);
            break;
        }
    }
    // Targets that came after the last text are still in m_targets at this point, since no run
    // took them.
    return false;
}

void RunBuilder::ReadLayoutTag(const HTMLToken& token) {
    // Both ends are clamped: a closing tag without its opening one leaves the depth at 0, and
    // nesting stops counting at MaxDepth.
    const auto deeper = [](int& depth) { depth = depth < MaxDepth ? depth + 1 : depth; };
    const auto shallower = [](int& depth) { depth = depth > 0 ? depth - 1 : 0; };
    const std::string_view tag(token.text, static_cast<std::size_t>(token.length));
    switch (token.kind) {
    case TokenLineBreak:
        m_layoutFlags |= RUN_LINE_BREAK;
        // The flag only says that there was a break; the count tells two breaks in a row from one,
        // up to MaxLineBreaks.
        m_lineBreaks = m_lineBreaks < MaxLineBreaks ? m_lineBreaks + 1 : m_lineBreaks;
        break;
    case TokenPre:
    case TokenCode:
        // The bits form a stack with the innermost element in the lowest bit. "<PRE lt" followed
        // by "<CODE" gives binary 1, then 10, so the inner element reads 0; closing it shifts back
        // to 1 and the outer setting applies again.
        m_codeLessBits = (m_codeLessBits << 1) | (HasLessStandIn(tag) ? 1u : 0u);
        deeper(m_codeDepth);
        break;
    case TokenEndPre:
    case TokenEndCode:
        // An unmatched closing tag must not shift the bits, or they would no longer agree with the
        // depth.
        if (m_codeDepth > 0) {
            m_codeLessBits >>= 1;
            shallower(m_codeDepth);
        }
        break;
    case TokenSup:
        deeper(m_supDepth);
        break;
    case TokenEndSup:
        shallower(m_supDepth);
        break;
    case TokenUnorderedList:
    case TokenOrderedList:
        deeper(m_listDepth);
        break;
    case TokenEndUnorderedList:
    case TokenEndOrderedList:
        shallower(m_listDepth);
        break;
    case TokenListItem:
        m_layoutFlags |= RUN_LIST_ITEM;
        break;
    case TokenTable:
        deeper(m_tableDepth);
        break;
    case TokenEndTable:
        shallower(m_tableDepth);
        m_inHeaderCell = false;
        break;
    case TokenTableRow:
        m_layoutFlags |= RUN_TABLE_ROW;
        // A new row ends a header cell that was never closed; a new cell does so too, by setting
        // the flag from its own kind.
        m_inHeaderCell = false;
        break;
    case TokenTableCell:
    case TokenTableHeader:
        m_layoutFlags |= RUN_TABLE_CELL;
        m_cellStarts = m_cellStarts < MaxCellStarts ? m_cellStarts + 1 : m_cellStarts;
        m_inHeaderCell = token.kind == TokenTableHeader;
        break;
    case TokenEndTableHeader:
        m_inHeaderCell = false;
        break;
    case TokenTarget: {
        const std::string_view name = TargetName(tag);
        // An empty name stands both for a tag without a name and for one that TargetName refused.
        if (!name.empty())
            m_targets.emplace_back(name);
        break;
    }
    default:
        break;
    }
}

unsigned int RunBuilder::CodeFlags() const {
    if (m_codeDepth == 0)
        return 0;
    // The innermost element decides; one deeper than the bits can tell
    // counts as one without lt.
    const bool less = m_codeDepth <= MaxCodeBits && (m_codeLessBits & 1u) != 0;
    return RUN_CODE | (less ? RUN_LESS_STANDIN : 0u);
}

namespace {

// The attribute text after the tag's name: "<PRE lt" gives " lt".
std::string_view AttributesOf(std::string_view tagText) {
    // The blank itself stays in the result, so callers skip leading blanks; a tag without one has
    // no attributes.
    const std::size_t blank = tagText.find(' ');
    return blank == std::string_view::npos ? std::string_view() : tagText.substr(blank);
}

} // namespace

// Takes the first word after the tag's name, as a view into tagText: "<TARGET part-2" gives
// "part-2". One character outside the allowed set refuses the whole name, so "a/b" gives an empty
// view rather than "a".
std::string_view RunBuilder::TargetName(std::string_view tagText) {
    std::string_view rest = AttributesOf(tagText);
    while (!rest.empty() && rest.front() == ' ')
        rest.remove_prefix(1);
    std::size_t length = 0;
    while (length < rest.size() && rest[length] != ' ') {
        const unsigned char c = static_cast<unsigned char>(rest[length]);
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                             (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
        if (!allowed)
            return {};
        ++length;
    }
    // A name of exactly MaxTargetName characters passes; a longer one is refused, not shortened.
    if (length > MaxTargetName)
        return {};
    return rest.substr(0, length);
}

// Looks for "lt" as a whole word in either case: "<PRE x LT" has it, "<PRE default" does not.
bool RunBuilder::HasLessStandIn(std::string_view tagText) {
    std::string_view rest = AttributesOf(tagText);
    while (!rest.empty()) {
        while (!rest.empty() && rest.front() == ' ')
            rest.remove_prefix(1);
        const std::size_t end = std::min(rest.find(' '), rest.size());
        const std::string_view word = rest.substr(0, end);
        // Setting bit 0x20 maps an upper-case ASCII letter to its lower-case form.
        if (word.size() == 2 && (word[0] | 0x20) == 'l' && (word[1] | 0x20) == 't')
            return true;
        // After trailing blanks the word is empty and rest is too, so removing nothing here still
        // ends the loop.
        rest.remove_prefix(end);
    }
    return false;
}
