/*
 * Checks that layout tags leave the text, markup flags and links of a page as unknown tags would.
 * It makes a copy of the page in which the names of layout tags are changed to unknown ones,
 * builds the runs of both pages side by side and describes the first difference. The copying walk
 * must split the markup just as the page tokenizer does, or it would rename something the
 * tokenizer reads as text.
 */
#include "LayoutTagRenaming.h"

#include "page/CHTMLTokenizer.h"
#include "page/RunBuilder.h"
#include "page/TextRun.h"

#include <sstream>
#include <vector>

namespace {

using markup_scan::IsSpace;
using markup_scan::KeepsLessAsText;

// Where the text token that goes on from at ends: at the first "<" that
// starts a tag, or at the end. A "<" last of all stays text.
std::size_t EndOfText(std::string_view markup, std::size_t at) {
    for (; at < markup.size(); ++at) {
        if (markup[at] == '<' && at + 1 < markup.size() &&
            !KeepsLessAsText(static_cast<unsigned char>(markup[at + 1])))
            return at;
    }
    return markup.size();
}

// The kind the page tokenizer gives the tag markup[begin, end].
int KindOfTag(std::string_view tag) {
    // Asks the page tokenizer itself, so names, case and attributes are judged by its rules. A new
    // one for each tag carries nothing over from the tag before.
    CHTMLTokenizer tokenizer;
    tokenizer.SetInput(tag.data(), static_cast<unsigned>(tag.size()));
    HTMLToken token;
    return tokenizer.NextToken(token);
}

} // namespace

// Relies on the order of the token kinds: a kind inserted between the first and last of either
// range counts as a layout tag.
bool IsLayoutTagKind(int kind) {
    return (kind >= TokenLineBreak && kind <= TokenTarget) ||
           (kind >= TokenEndLineBreak && kind <= TokenEndTarget);
}

std::string RenameLayoutTags(std::string_view markup) {
    // Walks the markup as the page tokenizer splits it into tokens.
    std::string renamed;
    // One byte is added per renamed tag, and a tag as short as "<BR>" has four, so a quarter more
    // is enough room for it.
    renamed.reserve(markup.size() + markup.size() / 4);
    std::size_t at = 0;
    const std::size_t size = markup.size();
    while (at < size) {
        // Keeps the place before the blanks, so that they are copied along with the token they
        // precede.
        const std::size_t start = at;
        while (at < size && IsSpace(static_cast<unsigned char>(markup[at])))
            ++at;
        if (at == size) {
            renamed.append(markup.substr(start));
            break;
        }
        std::size_t end = 0;
        if (markup[at] != '<') {
            end = EndOfText(markup, at);
        } else if (at + 1 == size) {
            // This case comes before those that read the character after "<", which does not exist
            // here.
            end = size;
        } else if (IsSpace(static_cast<unsigned char>(markup[at + 1]))) {
            end = EndOfText(markup, at + 1);
        } else if (markup[at + 1] == '<') {
            // Starts after both "<", so that in "<<br>" the second one is not taken for the start
            // of a tag and the whole stays text.
            end = EndOfText(markup, at + 2);
        } else if (markup[at + 1] == '>') {
            end = at + 2;
        } else {
            const std::size_t greater = markup.find('>', at + 1);
            // A tag that is never closed runs to the end of the page and is copied unchanged.
            end = greater == std::string_view::npos ? size : greater + 1;
            if (greater != std::string_view::npos &&
                IsLayoutTagKind(KindOfTag(markup.substr(at, end - at)))) {
                // The X goes after the slash of an end tag: " </TD>" is copied as " </", then "X",
                // then "TD>".
                const std::size_t nameStart = markup[at + 1] == '/' ? at + 2 : at + 1;
                renamed.append(markup.substr(start, nameStart - start));
                renamed.push_back('X');
                renamed.append(markup.substr(nameStart, end - nameStart));
                at = end;
                continue;
            }
        }
        renamed.append(markup.substr(start, end - start));
        at = end;
    }
    return renamed;
}

// Returns an empty string if the pages agree. The loop ends at the first difference or when both
// pages run out of runs together.
std::string CompareRunsWithRenamed(std::string_view markup) {
    const std::string renamed = RenameLayoutTags(markup);
    RunBuilder reading(markup.data(), static_cast<unsigned>(markup.size()));
    RunBuilder old(renamed.data(), static_cast<unsigned>(renamed.size()));
    MarkupRun a;
    MarkupRun b;
    for (int index = 0;; ++index) {
        const bool more = reading.NextRun(a);
        const bool oldMore = old.NextRun(b);
        std::ostringstream difference;
        difference << "run " << index << ": ";
        if (more != oldMore) {
            difference << (more ? "an extra run" : "a missing run");
            return difference.str();
        }
        if (!more)
            return {};
        if (a.tokenText != b.tokenText || a.leadingBlank != b.leadingBlank ||
            a.Length() != b.Length()) {
            difference << "text \"" << a.tokenText << "\" (blank " << a.leadingBlank
                       << ") against \"" << b.tokenText << "\" (blank " << b.leadingBlank << ")";
            return difference.str();
        }
        // Only the first page may carry flags beyond the markup ones, so only its flags are
        // masked. An extra flag on the renamed page is a difference.
        if ((a.flags & RUN_MARKUP_FLAGS) != b.flags) {
            difference << "flags " << (a.flags & RUN_MARKUP_FLAGS) << " against " << b.flags;
            return difference.str();
        }
        // Links are compared by content, after making sure that both runs have one or neither
        // does.
        if ((a.link == nullptr) != (b.link == nullptr) || (a.link && *a.link != *b.link)) {
            difference << "a different link";
            return difference.str();
        }
        // With its layout tags renamed, the second page must show no list level or target;
        // otherwise a tag escaped the renaming.
        if (b.listLevel != 0 || !b.targets.empty()) {
            difference << "layout attributes on the renamed page";
            return difference.str();
        }
    }
}
