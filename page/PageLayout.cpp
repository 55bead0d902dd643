#include "PageLayout.h"

#include "CharacterClasses.h"
#include "RunBuilder.h"
#include "RunText.h"
#include "TextMeasurer.h"
#include "text/Utf8.h"

#include <cstring>

void PageLayout::ClearPage() {
    m_lines.clear();
    m_runs.clear();
    // The page's storage is kept for the next page (vectors keep their
    // capacity when cleared), unless it grew beyond what book pages need.
    ReleaseIfLarge(m_text);
    ReleaseIfLarge(m_widths);
    ReleaseIfLarge(m_characterStarts);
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
        run.flags = piece.flags;
        if (piece.flags & RUN_OWNS_LINK) {
            run.ownedLink = std::make_unique<std::string>(*piece.link);
            anchorLink = run.ownedLink.get();
        }
        run.link = piece.link ? anchorLink : nullptr;
    }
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
int FirstStrongDirection(const TextRun& run, TextMeasurer& measurer,
                         TextMeasurer::StyleExtents& style) {
    for (int i = 0; i < run.length; ++i) {
        const char32_t character = runtext::CharacterAt(run, i);
        const TextMeasurer::ExtentPage& page = measurer.Page(style, run.flags, character);
        const std::size_t slot = character & 0xFF;
        if (page.leftToRight[slot])
            return 1;
        if (page.rightToLeft[slot])
            return -1;
    }
    return 0;
}

} // namespace

void PageLayout::MeasureRuns(TextMeasurer& measurer) {
    if (m_widths.size() < static_cast<std::size_t>(m_characterCount))
        m_widths.resize(static_cast<std::size_t>(m_characterCount));
    if (m_characterStarts.size() < static_cast<std::size_t>(m_characterCount))
        m_characterStarts.resize(static_cast<std::size_t>(m_characterCount));
    int* widths = m_widths.data();
    std::uint32_t* starts = m_characterStarts.data();
    for (TextRun& run : m_runs) {
        TextMeasurer::StyleExtents& style = measurer.Style(run.flags);
        // Locals, since the stores into the widths could otherwise be
        // taken to change the run.
        const std::string_view text = run.text;
        const unsigned int flags = run.flags;
        const int length = run.length;
        // ASCII takes the first page's widths at once.
        TextMeasurer::ExtentPage* first = style.pages[0].get();
        int width = 0;
        int narrowest = 0;
        bool shaped = false;
        if (runtext::IsSingleByte(run)) {
            for (int i = 0; i < length; ++i) {
                const auto character =
                    static_cast<unsigned char>(text[static_cast<std::size_t>(i)]);
                int characterWidth = 0;
                if (character < 0x80) {
                    if (first == nullptr || !first->known[character])
                        first = &measurer.Page(style, flags, character);
                    characterWidth = first->widths[character];
                } else {
                    // A byte of 0x80 or more alone is no character of UTF-8.
                    characterWidth = measurer.Extent(style, flags, utf8::kReplacement).width();
                }
                widths[i] = characterWidth;
                width += characterWidth;
                narrowest = characterWidth < narrowest ? characterWidth : narrowest;
            }
        } else {
            // Where each character starts is kept as the run is read, so
            // that an index finds its bytes at once later.
            std::uint32_t* start = starts;
            const std::size_t size = text.size();
            std::size_t at = utf8::ByteOffsetOf(text, 0);
            for (int i = 0; i < length; ++i) {
                start[i] = static_cast<std::uint32_t>(at);
                const auto lead = static_cast<unsigned char>(text[at]);
                int characterWidth = 0;
                if (lead < 0x80 &&
                    (++at == size || !utf8::IsContinuation(static_cast<unsigned char>(text[at])))) {
                    if (first == nullptr || !first->known[lead])
                        first = &measurer.Page(style, flags, lead);
                    characterWidth = first->widths[lead];
                } else {
                    at = start[i];
                    const char32_t character = runtext::DecodeCharacter(text, at);
                    const TextMeasurer::ExtentPage& page = measurer.Page(style, flags, character);
                    characterWidth = page.widths[character & 0xFF];
                    shaped = shaped || page.shaping[character & 0xFF];
                }
                widths[i] = characterWidth;
                width += characterWidth;
                narrowest = characterWidth < narrowest ? characterWidth : narrowest;
            }
            run.characterStarts =
                std::span<const std::uint32_t>(start, static_cast<std::size_t>(length));
            starts += length;
        }
        if (shaped) {
            measurer.MeasureShaped(flags, runtext::ShownText(run, 0, length), widths);
            width = 0;
            narrowest = 0;
            for (int i = 0; i < length; ++i) {
                width += widths[i];
                narrowest = widths[i] < narrowest ? widths[i] : narrowest;
            }
        }
        run.shaped = shaped;
        run.direction = static_cast<signed char>(FirstStrongDirection(run, measurer, style));
        run.height = measurer.Extent(style, flags, runtext::CharacterAt(run, 0)).height();
        run.width = narrowest >= 0 ? width : -1;
        run.charWidths = std::span<const int>(widths, static_cast<std::size_t>(length));
        widths += length;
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
    // a pair beyond ASCII is decoded to ask whether it may break.
    const auto leadOf = [&run, from](int index) {
        return static_cast<unsigned char>(run.text[runtext::ByteOf(run, from + index)]);
    };
    unsigned char after = leadOf(last);
    for (int index = last; index >= 0; --index) {
        if (after == ' ')
            return index + 1;
        if (index == 0)
            break;
        const unsigned char before = leadOf(index - 1);
        if ((after | before) >= 0x80 &&
            characters::MayBreakBetween(runtext::CharacterAt(run, from + index - 1),
                                        runtext::CharacterAt(run, from + index)))
            return index;
        after = before;
    }
    return -1;
}

int PageLayout::FitCharacters(const TextRun& run, int from, int count, int available,
                              int& usedWidth) {
    const int* widths = run.charWidths.data() + from;
    // The characters that fit are added up without looking at them; only
    // the one that overflows sends the search back for a blank.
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
        usedWidth = used + widths[fitting];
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

TextPosition PageLayout::LastPositionOf(const TextRun& run) const {
    return {&run, run.length - 1};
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

    const int left = textArea.left();
    // Exclusive right edge, as the text area's right margin begins there.
    const int right = textArea.left() + textArea.width();
    m_lineWidth = textArea.width();
    TextLine current;
    current.start = {&m_runs.front(), 0};
    bool rightToLeft = ParagraphIsRightToLeft(m_runs.front());
    current.rightToLeft = rightToLeft;
    int x = left;
    const TextRun* previous = nullptr;

    for (const TextRun& run : m_runs) {
        if ((run.flags & RUN_PARAGRAPH) && previous) {
            current.end = LastPositionOf(*previous);
            current.headingGap = HeadingGap(run.flags);
            current.paragraphGap = ParagraphGap(previous->flags);
            m_lines.push_back(current);
            current = TextLine{};
            current.start = {&run, 0};
            rightToLeft = ParagraphIsRightToLeft(run);
            current.rightToLeft = rightToLeft;
            x = left;
        }
        if (run.height > current.height)
            current.height = run.height;

        int consumed = 0;
        int remaining = run.length;
        // A whole run that fits is placed by its width alone; with no
        // negative widths that is exactly what fitting its characters gives.
        if (run.width >= 0 && run.width <= right - x) {
            x += run.width;
            remaining = 0;
        }
        while (remaining > 0) {
            int usedWidth = 0;
            const int fitted = FitCharacters(run, consumed, remaining, right - x, usedWidth);
            if (fitted == remaining) {
                x += usedWidth;
                remaining = 0;
                continue;
            }
            if (fitted == 0 && x == left)
                return; // not one character fits on an empty line
            if (fitted == 0 && remaining == run.length) {
                current.end = LastPositionOf(*previous);
                m_lines.push_back(current);
                current = TextLine{};
                current.start = {&run, 0};
            } else {
                current.end = {&run, consumed + fitted - 1};
                m_lines.push_back(current);
                current = TextLine{};
                current.start = {&run, consumed + fitted};
            }
            current.height = run.height;
            current.rightToLeft = rightToLeft;
            x = left;
            consumed += fitted;
            remaining -= fitted;
        }
        previous = &run;
    }
    current.end = LastPositionOf(*previous);
    m_lines.push_back(current);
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
