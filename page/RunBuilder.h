#pragma once

#include "CHTMLTokenizer.h"

#include <string>
#include <string_view>

// One styled run as the markup gives it, before it is measured. Valid until
// the next NextRun call.
struct MarkupRun {
    // The run starts with the blank carried over from the run before it; its
    // text is that blank, if any, followed by tokenText.
    bool leadingBlank = false;
    std::string_view tokenText; // UTF-8
    int tokenCharacters = 0;    // code points in tokenText
    unsigned int flags = 0;     // RunFlags
    // The anchor's attribute text for runs inside an anchor, else null. With
    // RUN_OWNS_LINK in flags the run is the first of a new anchor.
    const std::string* link = nullptr;

    // Characters (code points), which every offset into the page counts.
    int Length() const { return tokenCharacters + (leadingBlank ? 1 : 0); }
};

// Turns page markup into styled runs: the style word, the current link and
// the blank carried between runs. Pure C++, so that the reader lays out and
// the library server reads exactly the same characters, at the same offsets.
class RunBuilder {
public:
    // The text is not owned and must stay valid while runs are read.
    RunBuilder(const char* text, unsigned int length);

    // Fills out with the next run; false at the end of the page.
    bool NextRun(MarkupRun& out);

private:
    CHTMLTokenizer m_tokenizer;
    unsigned int m_style = 0;
    bool m_inAnchor = false;
    std::string m_link;
    bool m_pendingBlank = false;
};
