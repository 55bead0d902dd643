#include "RunBuilder.h"

#include "TextRun.h"
#include "text/Utf8.h"

#include <cstring>

RunBuilder::RunBuilder(const char* text, unsigned int length) {
    m_tokenizer.Reset();
    m_tokenizer.SetInput(text, length);
}

bool RunBuilder::NextRun(MarkupRun& out) {
    HTMLToken token;
    while (m_tokenizer.NextToken(token) != TokenEnd) {
        switch (token.kind) {
        case TokenText: {
            // A NUL byte inside the page ends the token's C string; a run
            // needs at least one character. The blank carried over is kept
            // even when the run starts a paragraph: every later offset
            // counts it.
            const std::string_view text(token.text, std::strlen(token.text));
            const int characters = text.size() == static_cast<std::size_t>(token.length)
                                       ? token.characters
                                       : static_cast<int>(utf8::CountCodePoints(text));
            // Bytes that start no character (stray continuation bytes, in
            // text that is not UTF-8) make no run, as an empty text makes
            // none.
            if (characters == 0 && !m_pendingBlank)
                break;
            out.leadingBlank = m_pendingBlank;
            out.tokenText = text;
            out.tokenCharacters = characters;
            out.flags = m_style;
            out.link = m_inAnchor ? &m_link : nullptr;
            if (m_style & RUN_PARAGRAPH)
                m_pendingBlank = false;
            else
                m_pendingBlank = text.empty() ? false : text.back() != ' ';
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
            break;
        }
    }
    return false;
}
