#include "PageLayout.h"

#include "BlockLayout.h"
#include "CharacterClasses.h"
#include "LineBreaks.h"
#include "RunBuilder.h"
#include "RunText.h"
#include "TableLayout.h"
#include "TextMeasurer.h"
#include "text/Utf8.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

void PageLayout::ClearPage() {
    m_lines.clear();
    m_runs.clear();
    m_paragraphs.clear();
    m_lineStarts.clear();
    m_targets.clear();
    m_hasTable = false;
    // The page's storage is kept for the next page (vectors keep their
    // capacity when cleared), unless it grew beyond what book pages need.
    ReleaseIfLarge(m_text);
    ReleaseIfLarge(m_widths);
    ReleaseIfLarge(m_characterStarts);
    ReleaseIfLarge(m_marks);
    m_text.clear();
    // The widths and starts keep their size too: they are written over
    // before they are read, so growing them again would only fill them
    // with zeros to no purpose.
    m_characterCount = 0;
}

template <typename Storage> void PageLayout::ReleaseIfLarge(Storage& storage) {
    constexpr std::size_t KeptBytes = 8u << 20;
    if (storage.capacity() * sizeof(storage[0]) > KeptBytes)
        Storage().swap(storage);
}

void PageLayout::LoadMarkup(const char* text, int length, TextMeasurer& measurer) {
    ClearPage();
    BuildRuns(text, length);
    MeasureRuns(measurer);
}

void PageLayout::BuildRuns(const char* text, int length) {
    const unsigned int markupLength = length > 0 ? static_cast<unsigned int>(length) : 0u;
    RunBuilder builder(text, markupLength);
    // A page's text is about as long as its markup, rarely longer.
    m_text.reserve(markupLength);
    m_runBytes.clear();
    m_carriedBlank.clear();
    m_paragraphs.clear(); // found again once the runs are measured
    m_lineStarts.clear();
    // The link text of the current anchor, owned by its first run.
    const std::string* anchorLink = nullptr;
    MarkupRun piece;
    int characters = 0;
    while (builder.NextRun(piece)) {
        TextRun& run = m_runs.emplace_back();
        if (piece.leadingBlank)
            m_text.push_back(' ');
        m_text.append(piece.tokenText);
        run.length = piece.Length();
        characters += run.length;
        m_runBytes.push_back(piece.tokenText.size() + (piece.leadingBlank ? 1u : 0u));
        m_carriedBlank.push_back(piece.leadingBlank ? 1 : 0);
        run.flags = piece.flags;
        if (piece.flags & RUN_OWNS_LINK) {
            run.ownedLink = std::make_unique<std::string>(*piece.link);
            anchorLink = run.ownedLink.get();
        }
        run.link = piece.link ? anchorLink : nullptr;
        run.listLevel = piece.listLevel;
        run.lineBreaks = piece.lineBreaks;
        run.cellStarts = piece.cellStarts;
        m_hasTable = m_hasTable || (piece.flags & RUN_IN_TABLE) != 0;
        for (const std::string& name : piece.targets)
            m_targets.push_back({name, static_cast<int>(m_runs.size() - 1), 0});
    }
    // Places after the last text lead to the page's last character.
    if (!m_runs.empty())
        for (const std::string& name : builder.TargetsAfterLastRun())
            m_targets.push_back(
                {name, static_cast<int>(m_runs.size() - 1), m_runs.back().length - 1});
    // The texts are placed once the page's text no longer moves.
    std::size_t start = 0;
    for (std::size_t i = 0; i < m_runs.size(); ++i) {
        m_runs[i].text = std::string_view(m_text).substr(start, m_runBytes[i]);
        start += m_runBytes[i];
    }
    m_characterCount = characters;
}

namespace {

// The direction of the first character of run that has one: +1, -1 or 0.
// Read in order from the first character on: a run's first letter is
// nearly always among its first two characters.
int FirstStrongDirection(const TextRun& run, TextMeasurer& measurer,
                         TextMeasurer::StyleExtents& style) {
    const std::string_view text = run.text;
    std::size_t at = runtext::ByteOf(run, 0);
    for (int i = 0; i < run.length; ++i) {
        const char32_t character = runtext::NextCharacter(text, at);
        if (character < 0x80) {
            // As characters::StrongDirection has it: of ASCII only the
            // letters have a direction.
            if ((character | 0x20) >= 'a' && (character | 0x20) <= 'z')
                return 1;
            continue;
        }
        const TextMeasurer::ExtentPage& page = measurer.Page(style, run.flags, character);
        const std::size_t slot = character & 0xFF;
        if (page.leftToRight[slot])
            return 1;
        if (page.rightToLeft[slot])
            return -1;
    }
    return 0;
}

// Where the first byte of 0x80 or more lies in text from at on; the size
// when there is none. Sixteen bytes at a time, as most text is ASCII.
std::size_t NextBeyondAscii(std::string_view text, std::size_t at) {
    const std::size_t size = text.size();
#if defined(__SSE2__)
    while (size - at >= 16) {
        const __m128i span = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
        const unsigned high = static_cast<unsigned>(_mm_movemask_epi8(span));
        if (high != 0)
            return at + static_cast<std::size_t>(__builtin_ctz(high));
        at += 16;
    }
#endif
    while (at < size && static_cast<unsigned char>(text[at]) < 0x80)
        ++at;
    return at;
}

// The widths of a run whose characters are all one byte each, into widths;
// returns their sum and narrowest through the references.
void MeasureSingleBytes(std::string_view text, int length, unsigned int flags,
                        TextMeasurer& measurer, TextMeasurer::StyleExtents& style, int* widths,
                        int& width, int& narrowest) {
    const int* ascii = style.asciiWidths.data();
    int sum = 0;
    int least = 0;
    for (int i = 0; i < length; ++i) {
        const auto character = static_cast<unsigned char>(text[static_cast<std::size_t>(i)]);
        int characterWidth = 0;
        if (character < 0x80) {
            characterWidth = ascii[character];
            if (characterWidth == TextMeasurer::StyleExtents::Unmeasured)
                characterWidth = measurer.AsciiWidth(style, flags, character);
        } else {
            // A byte of 0x80 or more alone is no character of UTF-8.
            characterWidth = measurer.Extent(style, flags, utf8::kReplacement).width();
        }
        widths[i] = characterWidth;
        sum += characterWidth;
        least = characterWidth < least ? characterWidth : least;
    }
    width = sum;
    narrowest = least;
}

// The widths and character starts of a run with characters of several
// bytes; ASCII stretches go eight characters at a time. Returns whether a
// character needs shaping.
bool MeasureMultiBytes(std::string_view text, int length, unsigned int flags,
                       TextMeasurer& measurer, TextMeasurer::StyleExtents& style, int* widths,
                       std::uint32_t* starts, int& width, int& narrowest, bool& tableKnows) {
    bool known = true;
    const int* ascii = style.asciiWidths.data();
    const std::size_t size = text.size();
    int sum = 0;
    int least = 0;
    bool shaped = false;
    std::size_t at = utf8::ByteOffsetOf(text, 0);
    int i = 0;
    while (i < length) {
        if (static_cast<unsigned char>(text[at]) < 0x80) {
            // The ASCII bytes up to the next byte beyond ASCII are a
            // character each, but for the last when that byte continues it.
            std::size_t plainEnd = NextBeyondAscii(text, at + 1);
            if (plainEnd < size && utf8::IsContinuation(static_cast<unsigned char>(text[plainEnd])))
                --plainEnd;
            if (plainEnd - at > static_cast<std::size_t>(length - i))
                plainEnd = at + static_cast<std::size_t>(length - i);
            if (plainEnd > at) {
                for (; at < plainEnd; ++at, ++i) {
                    const auto character = static_cast<unsigned char>(text[at]);
                    int characterWidth = ascii[character];
                    if (characterWidth == TextMeasurer::StyleExtents::Unmeasured)
                        characterWidth = measurer.AsciiWidth(style, flags, character);
                    starts[i] = static_cast<std::uint32_t>(at);
                    widths[i] = characterWidth;
                    sum += characterWidth;
                    least = characterWidth < least ? characterWidth : least;
                }
                continue;
            }
        }
        // A character beyond ASCII, or an ASCII byte that continuation
        // bytes follow (no well-formed UTF-8).
        starts[i] = static_cast<std::uint32_t>(at);
        const char32_t decoded = runtext::NextCharacter(text, at);
        known = known && linebreaks::TableKnowsLetterOr(decoded);
        const char32_t character = runtext::ShownCharacter(decoded, flags);
        const TextMeasurer::ExtentPage& page = measurer.Page(style, flags, character);
        const int characterWidth = page.widths[character & 0xFF];
        shaped = shaped || page.shaping[character & 0xFF];
        widths[i] = characterWidth;
        sum += characterWidth;
        least = characterWidth < least ? characterWidth : least;
        ++i;
    }
    width = sum;
    narrowest = least;
    tableKnows = known;
    return shaped;
}

// Pixels: the height of the font of run, as its first character gives it.
int RunHeight(const TextRun& run, TextMeasurer& measurer, TextMeasurer::StyleExtents& style) {
    std::size_t at = runtext::ByteOf(run, 0);
    const char32_t first = runtext::NextCharacter(run.text, at);
    if (first < 0x80 && style.asciiWidths[first] != TextMeasurer::StyleExtents::Unmeasured)
        return style.asciiHeights[first];
    return measurer.Extent(style, run.flags, first).height();
}

} // namespace

void PageLayout::MeasureRuns(TextMeasurer& measurer) {
    if (m_widths.size() < static_cast<std::size_t>(m_characterCount))
        m_widths.resize(static_cast<std::size_t>(m_characterCount));
    if (m_characterStarts.size() < static_cast<std::size_t>(m_characterCount))
        m_characterStarts.resize(static_cast<std::size_t>(m_characterCount));
    int* widths = m_widths.data();
    std::uint32_t* starts = m_characterStarts.data();
    m_runStarts.resize(m_runs.size());
    m_tableKnows.resize(m_runs.size());
    for (std::size_t index = 0; index < m_runs.size(); ++index) {
        TextRun& run = m_runs[index];
        m_runStarts[index] = static_cast<int>(widths - m_widths.data());
        TextMeasurer::StyleExtents* style = &measurer.Style(run.flags);
        // Locals, since the stores into the widths could otherwise be
        // taken to change the run.
        const std::string_view text = run.text;
        const unsigned int flags = run.flags;
        const int length = run.length;
        int width = 0;
        int narrowest = 0;
        bool shaped = false;
        bool tableKnows = true; // every ASCII character
        if (runtext::IsSingleByte(run)) {
            MeasureSingleBytes(text, length, flags, measurer, *style, widths, width, narrowest);
        } else {
            // Where each character starts is kept as the run is read, so
            // that an index finds its bytes at once later.
            shaped = MeasureMultiBytes(text, length, flags, measurer, *style, widths, starts, width,
                                       narrowest, tableKnows);
            run.characterStarts =
                std::span<const std::uint32_t>(starts, static_cast<std::size_t>(length));
            starts += length;
        }
        if (shaped) {
            measurer.MeasureShaped(flags, runtext::ShownText(run, 0, length), widths);
            // Measuring may have started the extents afresh.
            style = &measurer.Style(flags);
            width = 0;
            narrowest = 0;
            for (int i = 0; i < length; ++i) {
                width += widths[i];
                narrowest = widths[i] < narrowest ? widths[i] : narrowest;
            }
        }
        run.shaped = shaped;
        run.direction = static_cast<signed char>(FirstStrongDirection(run, measurer, *style));
        run.height = RunHeight(run, measurer, *style);
        run.width = narrowest >= 0 ? width : -1;
        if (HidesFirstBlank(run, index) && widths[0] > 0) {
            if (run.width >= 0)
                run.width -= widths[0];
            widths[0] = 0;
        }
        m_tableKnows[index] = tableKnows && !shaped ? 1 : 0;
        run.charWidths = std::span<const int>(widths, static_cast<std::size_t>(length));
        widths += length;
    }
    FindBreaks();
}

namespace {

bool IsBlank(char32_t character) {
    return character == ' ' || (character >= 9 && character <= 13);
}

bool IsBlankAt(const TextRun& run, int index) {
    // Blanks are one byte, and no byte of a longer character is one.
    const auto byte = static_cast<unsigned char>(run.text[runtext::ByteOf(run, index)]);
    return IsBlank(byte);
}

} // namespace

bool PageLayout::HidesFirstBlank(const TextRun& run, std::size_t index) const {
    // A paragraph's first run starts a line, and so does the run after a
    // line break and a table cell's first: a blank there shows no space.
    if (index == 0 || (run.flags & (RUN_PARAGRAPH | RUN_LINE_BREAK | RUN_TABLE_CELL)))
        return IsBlankAt(run, 0);
    return m_carriedBlank[index] && run.length > 1 &&
           characters::IsClosingPunctuation(runtext::CharacterAt(run, 1));
}

void PageLayout::FindBreaks() {
    m_paragraphs.clear();
    m_lineStarts.clear();
    for (std::size_t i = 1; i < m_runs.size(); ++i)
        if (m_runs[i].flags & (RUN_PARAGRAPH | RUN_LINE_BREAK))
            m_lineStarts.push_back(i);
    for (std::size_t first = 0; first < m_runs.size();) {
        std::size_t end = first + 1;
        while (end < m_runs.size() && !(m_runs[end].flags & RUN_PARAGRAPH))
            ++end;
        const TextRun* runs = m_runs.data();
        bool byTable = true;
        for (std::size_t i = first; i < end; ++i)
            byTable = byTable && m_tableKnows[i];
        if (!byTable) {
            if (m_marks.size() < static_cast<std::size_t>(m_characterCount))
                m_marks.resize(static_cast<std::size_t>(m_characterCount));
            unsigned char* marks = m_marks.data();
            linebreaks::MarkParagraphByPlatform(runs + first, runs + end,
                                                marks + m_runStarts[first]);
            for (std::size_t i = first; i < end; ++i)
                if (m_runs[i].shaped)
                    linebreaks::MarkClusters(m_runs[i], marks + m_runStarts[i]);
        }
        m_paragraphs.push_back({first, end, ParagraphIsRightToLeft(m_runs[first]), !byTable});
        first = end;
    }
}

int PageLayout::LastBreak(const TextRun& run, int from, int last) {
    if (runtext::IsSingleByte(run)) {
        const char* text = run.text.data() + from;
        int blank = last;
        while (blank >= 0 && text[blank] != ' ')
            --blank;
        return blank + 1 > 0 ? blank + 1 : -1;
    }
    // After a blank, or between two characters of Chinese or Japanese. A
    // blank is one byte, and no byte of a longer character is a blank; only
    // a pair that may hold an ideograph is decoded to ask whether it may
    // break.
    if (!run.characterStarts.empty()) {
        const std::uint32_t* starts = run.characterStarts.data() + from;
        const char* bytes = run.text.data();
        return LastBreakBy(run, from, last, [starts, bytes](int index) {
            return static_cast<unsigned char>(bytes[starts[index]]);
        });
    }
    return LastBreakBy(run, from, last, [&run, from](int index) {
        return static_cast<unsigned char>(run.text[runtext::ByteOf(run, from + index)]);
    });
}

namespace {

// Ideographs begin at U+2E80, whose first byte is 0xE2: a pair whose first
// bytes are both below it (ASCII, Latin, Cyrillic and their kin, a
// malformed byte, which reads as U+FFFD) never breaks between.
constexpr unsigned char FirstIdeographicLead = 0xE2;

} // namespace

template <typename LeadOf>
int PageLayout::LastBreakBy(const TextRun& run, int from, int last, const LeadOf& leadOf) {
    unsigned char after = leadOf(last);
    for (int index = last; index >= 0; --index) {
        if (after == ' ')
            return index + 1;
        if (index == 0)
            break;
        const unsigned char before = leadOf(index - 1);
        if ((after >= FirstIdeographicLead || before >= FirstIdeographicLead) &&
            characters::MayBreakBetween(runtext::CharacterAt(run, from + index - 1),
                                        runtext::CharacterAt(run, from + index)))
            return index;
        after = before;
    }
    return -1;
}

namespace {

// CountFitting, which line building calls once a line or more.
inline int FittingCharacters(const TextRun& run, int from, int count, int available,
                             int& usedWidth) {
    const int* widths = run.charWidths.data() + from;
    int used = 0;
    int fitting = 0;
    // Eight at a time while all eight fit: their sum does not wait on the
    // running total. Widths are never negative here (see TextRun::width).
    if (run.width >= 0) {
        while (count - fitting >= 8) {
            const int* next = widths + fitting;
            const int eight = (next[0] + next[1]) + (next[2] + next[3]) + (next[4] + next[5]) +
                              (next[6] + next[7]);
            if (used + eight > available)
                break;
            used += eight;
            fitting += 8;
        }
    }
    while (fitting < count && used + widths[fitting] <= available) {
        used += widths[fitting];
        ++fitting;
    }
    usedWidth = used;
    return fitting;
}

} // namespace

int PageLayout::CountFitting(const TextRun& run, int from, int count, int available,
                             int& usedWidth) {
    return FittingCharacters(run, from, count, available, usedWidth);
}

int PageLayout::FitCharacters(const TextRun& run, int from, int count, int available,
                              int& usedWidth) {
    // The characters that fit are added up without looking at them; only
    // the one that overflows sends the search back for a blank.
    int used = 0;
    const int fitting = FittingCharacters(run, from, count, available, used);
    if (fitting == count) {
        usedWidth = used;
        return count;
    }
    // The break goes at the last place a line may break up to and
    // including the character that overflows (after a blank, or between
    // two ideographs); without one, before that character.
    const int placed = LastBreak(run, from, fitting);
    if (placed < 0)
        return fitting;
    // An overflowing last blank still places every character: the
    // caller's pen must move past it, or the next run would be laid out
    // on this line beyond the margin.
    if (placed == count)
        usedWidth = used + run.charWidths[static_cast<std::size_t>(from + fitting)];
    return placed;
}

int PageLayout::HeadingGap(unsigned int flags) {
    if (flags & RUN_H1)
        return 10;
    if (flags & RUN_H2)
        return 5;
    return 0;
}

int PageLayout::ParagraphGap(unsigned int flags) {
    if (flags & RUN_H1)
        return 20;
    if (flags & RUN_H2)
        return 10;
    return 5;
}

bool PageLayout::ParagraphIsRightToLeft(const TextRun& first) const {
    const TextRun* end = m_runs.data() + m_runs.size();
    for (const TextRun* run = &first; run != end; ++run) {
        if (run != &first && (run->flags & RUN_PARAGRAPH))
            break;
        if (run->direction != 0)
            return run->direction < 0;
    }
    return false;
}

void PageLayout::BuildLines(const QRect& textArea) {
    m_lines.clear();
    if (m_runs.empty())
        return;
    m_lineWidth = textArea.width();
    const TextRun* const runs = m_runs.data();
    const TextRun* const end = runs + m_runs.size();
    if (!m_hasTable) {
        LayFlow(0, m_runs.size(), textArea.left(), textArea.width());
        return;
    }
    // Tables are laid apart from the text round them (TableLayout).
    for (const TextRun* block = runs; block != end;) {
        const TextRun* const blockEnd = tablelayout::EndOfBlock(block, end);
        const bool laid = (block->flags & RUN_IN_TABLE)
                              ? LayTable(block, blockEnd, textArea)
                              : LayFlow(static_cast<std::size_t>(block - runs),
                                        static_cast<std::size_t>(blockEnd - runs), textArea.left(),
                                        textArea.width());
        if (!laid)
            return;
        // The line before the next block ends a paragraph when that block
        // starts one.
        if (blockEnd != end && (blockEnd->flags & RUN_PARAGRAPH) && !m_lines.empty()) {
            m_lines.back().headingGap = HeadingGap(blockEnd->flags);
            m_lines.back().paragraphGap = ParagraphGap((blockEnd - 1)->flags);
        }
        block = blockEnd;
    }
}

bool PageLayout::LayTable(const TextRun* begin, const TextRun* end, const QRect& textArea) {
    using namespace tablelayout;
    const std::vector<Row> rows = RowsOf(begin, end);
    std::vector<int> natural;
    std::vector<int> least;
    for (const Row& row : rows) {
        if (natural.size() < row.size()) {
            natural.resize(row.size(), 0);
            least.resize(row.size(), 1);
        }
        for (std::size_t c = 0; c < row.size(); ++c) {
            natural[c] = std::max(natural[c], NaturalWidth(row[c]));
            least[c] = std::max(least[c], WidestCharacter(row[c]));
        }
    }
    const std::vector<int> widths = ColumnWidths(natural, least, textArea.width());
    std::vector<int> lefts(widths.size(), 0);
    for (std::size_t c = 1; c < widths.size(); ++c)
        lefts[c] = lefts[c - 1] + widths[c - 1] + ColumnGap;
    const TextRun* const runs = m_runs.data();
    std::vector<std::vector<TextLine>> cellLines;
    for (const Row& row : rows) {
        cellLines.assign(row.size(), {});
        for (std::size_t c = 0; c < row.size(); ++c) {
            // Each cell is laid as a page as wide as its column, then moved.
            const std::size_t first = m_lines.size();
            if (!LayFlow(static_cast<std::size_t>(row[c].begin - runs),
                         static_cast<std::size_t>(row[c].end - runs), textArea.left(), widths[c]))
                return false;
            cellLines[c].assign(m_lines.begin() + static_cast<std::ptrdiff_t>(first),
                                m_lines.end());
            m_lines.resize(first);
        }
        AppendRow(m_lines, cellLines, lefts, widths, ParagraphGap(row.front().begin->flags));
    }
    return true;
}

const PageLayout::Paragraph& PageLayout::ParagraphOf(std::size_t run) const {
    // The last paragraph that starts at or before run; the first starts at 0.
    const auto after = std::upper_bound(
        m_paragraphs.begin(), m_paragraphs.end(), run,
        [](std::size_t index, const Paragraph& paragraph) { return index < paragraph.first; });
    return *(after - 1);
}

bool PageLayout::LayFlow(std::size_t first, std::size_t end, int left, int width) {
    // Each paragraph, and each line a line break starts, is broken from a
    // new line; lists indent them (BlockLayout).
    ParagraphIndent indent;
    // The paragraphs follow in page order: the one that holds first is
    // looked up, those after it are the next ones.
    const Paragraph* paragraph = &ParagraphOf(first);
    const Paragraph* const lastParagraph = m_paragraphs.data() + m_paragraphs.size() - 1;
    // So do the runs that start a line: without reading each run's flags.
    auto nextLineStart = std::upper_bound(m_lineStarts.begin(), m_lineStarts.end(), first);
    for (std::size_t start = first; start < end;) {
        const std::size_t stop =
            nextLineStart != m_lineStarts.end() && *nextLineStart < end ? *nextLineStart++ : end;
        const bool startsParagraph = start == first || (m_runs[start].flags & RUN_PARAGRAPH);
        if (startsParagraph) {
            indent = IndentOf(m_runs[start], width);
            while (paragraph != lastParagraph && (paragraph + 1)->first <= start)
                ++paragraph;
        }
        const int firstIndent = startsParagraph ? indent.first : indent.rest;
        if (!BreakLines(*paragraph, {start, stop}, left, {firstIndent, indent.rest}, width))
            return false;
        if (stop < end) {
            // A line break ends the line without a paragraph's gap; each
            // further one leaves an empty line as tall as this one.
            TextLine& last = m_lines.back();
            const TextRun& next = m_runs[stop];
            const bool paragraphEnds = (next.flags & RUN_PARAGRAPH) != 0;
            last.headingGap = paragraphEnds ? HeadingGap(next.flags) : 0;
            last.paragraphGap = paragraphEnds ? ParagraphGap(m_runs[stop - 1].flags)
                                              : std::max(next.lineBreaks - 1, 0) * last.height;
        }
        start = stop;
    }
    return true;
}

// Inline: called once a line.
inline bool PageLayout::LineEnd(RunPosition lineStart, RunPosition overflow,
                                const Paragraph& paragraph, RunPosition& next) const {
    // The last break after the line's start up to the character that
    // overflows, looking back from it run by run.
    const TextRun* runs = m_runs.data();
    for (std::size_t run = overflow.run;; --run) {
        const int from = run == overflow.run ? overflow.index : runs[run].length - 1;
        const int lowest = run == lineStart.run ? lineStart.index + 1 : 0;
        int index = -1;
        if (!paragraph.marked) {
            const linebreaks::Paragraph runsOf{runs + paragraph.first, runs + paragraph.end};
            index = linebreaks::TableLastBreak(runsOf, runs[run], from, lowest);
        } else {
            const unsigned char* marks =
                m_marks.data() + static_cast<std::size_t>(m_runStarts[run]);
            for (index = from; index >= lowest; --index)
                if (marks[index] & linebreaks::BreakBefore)
                    break;
        }
        if (index >= lowest) {
            next = {run, index};
            return true;
        }
        if (run == lineStart.run)
            break;
    }
    // None: a word wider than the line, cut at the last cluster edge.
    const int lowest = overflow.run == lineStart.run ? lineStart.index + 1 : 0;
    int index = overflow.index;
    if (paragraph.marked) {
        const unsigned char* marks =
            m_marks.data() + static_cast<std::size_t>(m_runStarts[overflow.run]);
        while (index >= lowest && (marks[index] & linebreaks::InsideCluster))
            --index;
    }
    if (index < lowest)
        return false;
    next = {overflow.run, index};
    return true;
}

inline void PageLayout::AddLine(RunPosition start, RunPosition next, bool rightToLeft, int height,
                                int indent) {
    TextLine& line = m_lines.emplace_back();
    const TextRun* const runs = m_runs.data();
    line.start = {runs + start.run, start.index};
    const std::size_t lastRun = next.index > 0 ? next.run : next.run - 1;
    const TextRun& last = runs[lastRun];
    line.end = {&last, next.index > 0 ? next.index - 1 : last.length - 1};
    if (height < 0) {
        height = 0;
        for (std::size_t run = start.run; run <= lastRun; ++run)
            height = runs[run].height > height ? runs[run].height : height;
    }
    line.height = height;
    line.rightToLeft = rightToLeft;
    line.left = indent;
}

namespace {

// Pixels: the width of characters from..to - 1 of run.
int WidthOf(const TextRun& run, int from, int to) {
    int width = 0;
    for (int i = from; i < to; ++i)
        width += run.charWidths[static_cast<std::size_t>(i)];
    return width;
}

} // namespace

bool PageLayout::BreakLines(const Paragraph& paragraph, RunRange runs, int left,
                            ParagraphIndent indent, int width) {
    const bool rightToLeft = paragraph.rightToLeft;
    // Exclusive right edge, as the text area's right margin begins there.
    const int right = left + width;
    RunPosition lineStart{runs.first, 0};
    RunPosition at{runs.first, 0};
    int lineIndent = indent.first;
    int x = left + lineIndent;
    // The tallest run of the line so far, up to the current one, and up to
    // the one before it: a line that ends where the current run starts
    // takes the second.
    int height = 0;
    int heightBefore = 0;
    // Pixels: the width of the current run's characters before at, placed
    // on lines before; -1 when not known.
    int placed = 0;
    while (at.run < runs.end) {
        const TextRun& run = m_runs[at.run];
        if (at.index == 0 || at == lineStart) {
            heightBefore = height;
            height = run.height > height ? run.height : height;
        }
        // The rest of a run that fits is placed by its width alone (a whole
        // run, or what a line break left of it); with no negative widths
        // that is exactly what fitting its characters gives.
        if (placed >= 0 && run.width >= 0 && run.width - placed <= right - x) {
            x += run.width - placed;
            at = {at.run + 1, 0};
            placed = 0;
            continue;
        }
        int used = 0;
        const int overflow =
            at.index + FittingCharacters(run, at.index, run.length - at.index, right - x, used);
        x += used;
        if (overflow == run.length) {
            at = {at.run + 1, 0};
            placed = 0;
            continue;
        }
        if (IsBlankAt(run, overflow)) {
            // Blanks hang beyond the margin rather than start a line.
            const int blank = run.charWidths[static_cast<std::size_t>(overflow)];
            x += blank;
            if (overflow + 1 < run.length) {
                at = {at.run, overflow + 1};
                placed = placed >= 0 ? placed + used + blank : -1;
            } else {
                at = {at.run + 1, 0};
                placed = 0;
            }
            continue;
        }
        RunPosition next;
        if (!LineEnd(lineStart, {at.run, overflow}, paragraph, next)) {
            if (lineIndent == 0)
                return false; // not one cluster fits on an empty line
            // An indent that leaves no room for the first cluster: this
            // line starts at the edge.
            lineIndent = 0;
            x = left;
            at = lineStart;
            placed = at.index == 0 ? 0 : -1;
            height = 0;
            continue;
        }
        // The current run is on the line unless the line ends before it.
        int lineHeight = -1;
        if (next.run == at.run)
            lineHeight = next.index > 0 ? height : heightBefore;
        AddLine(lineStart, next, rightToLeft, lineHeight, lineIndent);
        if (next.index == 0)
            placed = 0;
        else if (next.run != at.run || placed < 0)
            placed = -1;
        else if (next.index >= at.index)
            placed += used - WidthOf(run, next.index, overflow);
        else
            placed -= WidthOf(run, next.index, at.index);
        lineStart = next;
        height = 0;
        at = next;
        lineIndent = indent.rest;
        x = left + lineIndent;
    }
    AddLine(lineStart, {runs.end, 0}, rightToLeft, height, lineIndent);
    return true;
}

std::optional<TextPosition> PageLayout::TargetPosition(std::string_view name) const {
    for (const Target& target : m_targets) {
        if (target.name == name)
            return TextPosition{&m_runs[static_cast<std::size_t>(target.run)], target.index};
    }
    return std::nullopt;
}

TextPosition PageLayout::FirstPosition() const {
    return m_runs.empty() ? TextPosition{} : TextPosition{&m_runs.front(), 0};
}

TextPosition PageLayout::Successor(const TextPosition& position) const {
    if (!position.run)
        return {};
    if (position.index + 1 < position.run->length)
        return {position.run, position.index + 1};
    const TextRun* next = position.run + 1;
    if (next == m_runs.data() + m_runs.size())
        return {};
    return {next, 0};
}

int PageLayout::WidthAt(const TextPosition& position) {
    return position.run->charWidths[static_cast<std::size_t>(position.index)];
}
