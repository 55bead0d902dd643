#include "PageLayout.h"

#include "RunBuilder.h"
#include "TextMeasurer.h"

#include <array>
#include <bitset>
#include <cstring>
#include <unordered_map>

namespace {

// Widths of one style, filled as characters are met.
struct StyleExtents {
    std::array<QSize, 256> extents;
    std::bitset<256> known;
};

} // namespace

void PageLayout::ClearPage() {
    m_lines.clear();
    m_runs.clear();
    m_characterCount = 0;
}

void PageLayout::LoadMarkup(const char* text, int length, TextMeasurer& measurer) {
    ClearPage();
    BuildRuns(text, length);
    MeasureRuns(measurer);
}

void PageLayout::BuildRuns(const char* text, int length) {
    RunBuilder builder(text, length > 0 ? static_cast<unsigned int>(length) : 0u);
    // The link text of the current anchor, owned by its first run.
    const std::string* anchorLink = nullptr;
    MarkupRun piece;
    while (builder.NextRun(piece)) {
        TextRun run;
        run.text.reserve(static_cast<std::size_t>(piece.Length()));
        if (piece.leadingBlank)
            run.text.push_back(' ');
        run.text.append(piece.tokenText);
        run.length = static_cast<int>(run.text.size());
        run.flags = piece.flags;
        if (piece.flags & RUN_OWNS_LINK) {
            run.ownedLink = std::make_unique<std::string>(*piece.link);
            anchorLink = run.ownedLink.get();
        }
        run.link = piece.link ? anchorLink : nullptr;
        m_characterCount += run.length;
        m_runs.push_back(std::move(run));
    }
}

void PageLayout::MeasureRuns(TextMeasurer& measurer) {
    std::unordered_map<unsigned int, StyleExtents> styles;
    for (TextRun& run : m_runs) {
        StyleExtents& style = styles[run.flags & RUN_FONT_FLAGS];
        run.charWidths.resize(static_cast<std::size_t>(run.length));
        for (int i = 0; i < run.length; ++i) {
            const auto character =
                static_cast<unsigned char>(run.text[static_cast<std::size_t>(i)]);
            if (!style.known[character]) {
                style.extents[character] = measurer.CharacterExtent(run.flags, character);
                style.known[character] = true;
            }
            const QSize& extent = style.extents[character];
            run.charWidths[static_cast<std::size_t>(i)] = extent.width();
            if (i == 0)
                run.height = extent.height();
        }
    }
}

int PageLayout::FitCharacters(const TextRun& run, int from, int count, int available,
                              int& usedWidth) {
    int used = 0;
    int lastBlank = -1;
    for (int i = 0; i < count; ++i) {
        const auto index = static_cast<std::size_t>(from + i);
        if (run.text[index] == ' ')
            lastBlank = i;
        const int width = run.charWidths[index];
        if (used + width > available) {
            if (lastBlank < 0)
                return i;
            // An overflowing last blank still places every character: the
            // caller's pen must move past it, or the next run would be laid
            // out on this line beyond the margin.
            if (lastBlank + 1 == count)
                usedWidth = used + width;
            return lastBlank + 1;
        }
        used += width;
    }
    usedWidth = used;
    return count;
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

void PageLayout::BuildLines(const QRect& textArea) {
    m_lines.clear();
    if (m_runs.empty())
        return;

    const int left = textArea.left();
    // Exclusive right edge, as the text area's right margin begins there.
    const int right = textArea.left() + textArea.width();
    TextLine current;
    current.start = {&m_runs.front(), 0};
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
            x = left;
        }
        if (run.height > current.height)
            current.height = run.height;

        int consumed = 0;
        int remaining = run.length;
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
