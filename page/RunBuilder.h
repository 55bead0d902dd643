#pragma once

#include "CHTMLTokenizer.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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
    // Levels of UL and OL round the run (0 outside any list).
    int listLevel = 0;
    // With RUN_LINE_BREAK: the BRs before the run, at most MaxLineBreaks
    // (two make an empty line between, as in a code block's blank line).
    int lineBreaks = 0;
    // With RUN_TABLE_CELL: the cells (TD, TH) started before the run, at most
    // MaxCellStarts; more than one means the cells before it are empty.
    int cellStarts = 0;
    // The names of the TARGETs met since the run before: places that links
    // may name ("href=page3#note-1"), at this run's first character.
    std::span<const std::string> targets;

    // Characters (code points), which every offset into the page counts.
    int Length() const { return tokenCharacters + (leadingBlank ? 1 : 0); }
};

// Turns page markup into styled runs: the style word, the current link and
// the blank carried between runs. Pure C++, so that the reader lays out and
// the library server reads exactly the same characters, at the same offsets.
//
// The layout elements (line breaks, code, raised text, lists, tables,
// targets) set only their own flags (outside RUN_MARKUP_FLAGS), the list
// level and the targets: a page gives the same run texts, lengths, blanks
// and markup flags as it would with each of them read as an unknown tag,
// which is how older readers read them.
class RunBuilder {
public:
    // The text is not owned and must stay valid while runs are read.
    RunBuilder(const char* text, unsigned int length);

    // Fills out with the next run; false at the end of the page.
    bool NextRun(MarkupRun& out);
    // Once NextRun has said the end: the names of the TARGETs after the last
    // run, which no run carries.
    std::span<const std::string> TargetsAfterLastRun() const {
        return m_targetsDelivered ? std::span<const std::string>() : std::span(m_targets);
    }

    // Characters a target name may hold.
    static constexpr std::size_t MaxTargetName = 64;
    // Empty lines a run of BRs may make: a page of BRs alone gives no page
    // of blank lines.
    static constexpr int MaxLineBreaks = 8;
    // Empty cells a row may skip before a run (a row has no more columns).
    static constexpr int MaxCellStarts = 32;
    // The name of "<TARGET name" (the tag text), or empty when it names
    // none: letters, digits, "-", "_" and "." only, at most MaxTargetName.
    static std::string_view TargetName(std::string_view tagText);
    // Whether an opening PRE or CODE tag's text carries the lt attribute.
    static bool HasLessStandIn(std::string_view tagText);

private:
    // Applies a layout element's tag to the layout state; leaves m_style,
    // the link and the carried blank alone.
    void ReadLayoutTag(const HTMLToken& token);
    unsigned int CodeFlags() const;

    CHTMLTokenizer m_tokenizer;
    unsigned int m_style = 0;
    bool m_inAnchor = false;
    std::string m_link;
    bool m_pendingBlank = false;

    // Layout state. Depths saturate, so that a page of many unclosed tags
    // costs nothing; closing tags without an opening one are ignored.
    unsigned int m_layoutFlags = 0; // one-shot starts: line, item, row, cell
    int m_lineBreaks = 0;           // BRs since the last run
    int m_cellStarts = 0;           // cells started since the last run
    int m_supDepth = 0;
    int m_listDepth = 0;
    int m_tableDepth = 0;
    bool m_inHeaderCell = false;
    // PRE and CODE elements open, innermost in the lowest bit: whether each
    // has lt (only the innermost MaxCodeBits are told apart).
    int m_codeDepth = 0;
    std::uint64_t m_codeLessBits = 0;
    static constexpr int MaxCodeBits = 64;
    static constexpr int MaxDepth = 1 << 20;
    std::vector<std::string> m_targets;
    bool m_targetsDelivered = false;
};
