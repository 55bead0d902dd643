#include "VisibleText.h"

#include "Windows1252.h"
#include "page/CHTMLTokenizer.h"

namespace ulklibrary {

namespace {

// The tags after which the reader starts a new paragraph.
bool BreaksParagraph(int kind) {
    switch (kind) {
    case TokenParagraph:
    case TokenEndParagraph:
    case TokenH1:
    case TokenH2:
    case TokenH3:
    case TokenEndH1:
    case TokenEndH2:
    case TokenEndH3:
        return true;
    default:
        return false;
    }
}

} // namespace

std::string VisibleText(std::string_view markup) {
    std::string visible;
    visible.reserve(markup.size());
    // The reader's own tokenizer, so that both agree on where text ends and
    // tags begin.
    CHTMLTokenizer tokenizer;
    tokenizer.Reset();
    tokenizer.SetInput(markup.data(), static_cast<unsigned int>(markup.size()));
    bool pendingBlank = false;
    bool paragraph = false;
    const auto appendBlank = [&visible] {
        if (!visible.empty() && visible.back() != ' ')
            visible.push_back(' ');
    };
    HTMLToken token;
    for (int kind = tokenizer.NextToken(token); kind != TokenEnd;
         kind = tokenizer.NextToken(token)) {
        if (BreaksParagraph(kind)) {
            paragraph = true;
            continue;
        }
        if (kind != TokenText)
            continue;
        const std::string_view text(token.text);
        // As the run builder does: a blank between runs unless the previous
        // one ended in a blank or a paragraph began.
        if (pendingBlank || paragraph)
            appendBlank();
        for (const char c : text) {
            if (windows1252::IsWhitespace(c))
                appendBlank();
            else
                visible.push_back(c);
        }
        pendingBlank = !paragraph && !text.empty() && text.back() != ' ';
        paragraph = false;
    }
    if (!visible.empty() && visible.back() == ' ')
        visible.pop_back();
    return visible;
}

} // namespace ulklibrary
