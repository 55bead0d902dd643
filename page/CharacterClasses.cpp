#include "CharacterClasses.h"

#include <QChar>
#include <algorithm>
#include <iterator>

namespace characters {

namespace {

struct Range {
    char32_t first;
    char32_t last;
};

template <std::size_t N> bool InRanges(const Range (&ranges)[N], char32_t character) {
    const Range* range =
        std::upper_bound(std::begin(ranges), std::end(ranges), character,
                         [](char32_t value, const Range& r) { return value < r.first; });
    return range != std::begin(ranges) && character <= (range - 1)->last;
}

// In order.
constexpr Range ShapedRanges[] = {
    {0x0600, 0x08FF},   // Arabic, Syriac, Thaana, NKo, Samaritan, Mandaic
    {0x0900, 0x0DFF},   // Devanagari to Sinhala
    {0x0E00, 0x0EFF},   // Thai, Lao
    {0x0F00, 0x109F},   // Tibetan, Myanmar
    {0x1100, 0x11FF},   // Hangul jamo, which combine into syllables
    {0x1700, 0x18AF},   // Philippine scripts, Khmer, Mongolian
    {0x1A00, 0x1CFF},   // Buginese to Vedic extensions
    {0x200C, 0x200D},   // zero-width non-joiner and joiner
    {0xA800, 0xABFF},   // Syloti Nagri to Meetei Mayek
    {0xFB1D, 0xFDFF},   // Hebrew and Arabic presentation forms
    {0xFE00, 0xFE0F},   // variation selectors
    {0xFE70, 0xFEFF},   // Arabic presentation forms B
    {0x10A00, 0x10A5F}, // Kharoshthi
    {0x11000, 0x11FFF}, // Brahmi and the other historic Indic scripts
    {0x1F1E6, 0x1F1FF}, // regional indicators, paired into flags
    {0x1F3FB, 0x1F3FF}, // emoji skin tones
    {0xE0100, 0xE01EF}, // variation selectors supplement
};

constexpr Range IdeographicRanges[] = {
    {0x2E80, 0x2FFF},   // CJK radicals, Kangxi radicals, description characters
    {0x3000, 0x303F},   // CJK symbols and punctuation
    {0x3040, 0x30FF},   // hiragana, katakana
    {0x3100, 0x31FF},   // bopomofo, kanbun, katakana extensions
    {0x3200, 0x4DBF},   // enclosed letters, compatibility, extension A
    {0x4E00, 0x9FFF},   // unified ideographs
    {0xF900, 0xFAFF},   // compatibility ideographs
    {0xFE30, 0xFE4F},   // compatibility forms
    {0xFF00, 0xFFEF},   // full-width and half-width forms
    {0x20000, 0x3FFFD}, // extensions B and later
};

// No line starts with these.
constexpr char32_t NoBreakBefore[] = {
    U'!',      U')',      U',',      U'.',      U':',      U';',      U'?',      U']',
    U'}',      U'\u2019', U'\u201D', U'\u3001', U'\u3002', U'\u3005', U'\u3009', U'\u300B',
    U'\u300D', U'\u300F', U'\u3011', U'\u3015', U'\u3017', U'\u3019', U'\u301B', U'\u3041',
    U'\u3043', U'\u3045', U'\u3047', U'\u3049', U'\u3063', U'\u3083', U'\u3085', U'\u3087',
    U'\u308E', U'\u309D', U'\u309E', U'\u30A1', U'\u30A3', U'\u30A5', U'\u30A7', U'\u30A9',
    U'\u30C3', U'\u30E3', U'\u30E5', U'\u30E7', U'\u30EE', U'\u30F5', U'\u30F6', U'\u30FB',
    U'\u30FC', U'\u30FD', U'\u30FE', U'\uFF01', U'\uFF09', U'\uFF0C', U'\uFF0E', U'\uFF1A',
    U'\uFF1B', U'\uFF1F', U'\uFF3D', U'\uFF5D',
};

// No line ends with these.
constexpr char32_t NoBreakAfter[] = {
    U'(',      U'[',      U'{',      U'\u2018', U'\u201C', U'\u3008',
    U'\u300A', U'\u300C', U'\u300E', U'\u3010', U'\u3014', U'\u3016',
    U'\u3018', U'\u301A', U'\uFF08', U'\uFF3B', U'\uFF5B',
};

// Marks that end a clause or a sentence, of the category of other
// punctuation, in order.
constexpr char32_t ClauseEnds[] = {
    U'!',      U',',      U'.',      U':',      U';',      U'?',      U'\u037E',
    U'\u0589', U'\u05C3', U'\u060C', U'\u061B', U'\u061F', U'\u06D4', U'\u0964',
    U'\u0965', U'\u203C', U'\u2047', U'\u2048', U'\u2049', U'\u3001', U'\u3002',
    U'\uFE50', U'\uFE52', U'\uFE54', U'\uFE55', U'\uFE56', U'\uFE57', U'\uFF01',
    U'\uFF0C', U'\uFF0E', U'\uFF1A', U'\uFF1B', U'\uFF1F', U'\uFF61', U'\uFF64',
};

template <std::size_t N> bool In(const char32_t (&sorted)[N], char32_t character) {
    return std::binary_search(std::begin(sorted), std::end(sorted), character);
}

} // namespace

bool NeedsShaping(char32_t character) {
    if (character < 0x0300)
        return false;
    if (InRanges(ShapedRanges, character))
        return true;
    switch (QChar::category(character)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
        return true;
    default:
        return false;
    }
}

bool IsIdeographic(char32_t character) {
    return character >= 0x2E80 && InRanges(IdeographicRanges, character);
}

bool MayBreakBetween(char32_t before, char32_t after) {
    // A unified ideograph, the most of such text, is in neither list.
    const bool unifiedBefore = before >= 0x4E00 && before <= 0x9FFF;
    const bool unifiedAfter = after >= 0x4E00 && after <= 0x9FFF;
    if (unifiedBefore)
        return unifiedAfter || !In(NoBreakBefore, after);
    if (unifiedAfter)
        return !In(NoBreakAfter, before);
    if (!IsIdeographic(before) && !IsIdeographic(after))
        return false;
    return !In(NoBreakBefore, after) && !In(NoBreakAfter, before);
}

bool NeverEndsALine(char32_t character) {
    return In(NoBreakAfter, character);
}

bool IsClosingPunctuation(char32_t character) {
    if (character < 0x80) {
        switch (character) {
        case '!':
        case ')':
        case ',':
        case '.':
        case ':':
        case ';':
        case '?':
        case ']':
        case '}':
            return true;
        default:
            return false;
        }
    }
    if (character >= 0x3040 && character <= 0x9FFF)
        return false; // kana and ideographs, most of a page of Japanese or Chinese
    switch (QChar::category(character)) {
    case QChar::Punctuation_Close:
    case QChar::Punctuation_FinalQuote:
        return true;
    case QChar::Punctuation_Other:
        return In(ClauseEnds, character);
    default:
        return false;
    }
}

Direction StrongDirection(char32_t character) {
    if (character < 0x80) {
        const bool letter =
            (character >= 'A' && character <= 'Z') || (character >= 'a' && character <= 'z');
        return letter ? Direction::LeftToRight : Direction::Neutral;
    }
    switch (QChar::direction(character)) {
    case QChar::DirL:
        return Direction::LeftToRight;
    case QChar::DirR:
    case QChar::DirAL:
        return Direction::RightToLeft;
    default:
        return Direction::Neutral;
    }
}

} // namespace characters
