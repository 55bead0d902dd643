#include "LineBreaks.h"

#include "CharacterClasses.h"
#include "RunText.h"

#include <QString>
#include <QTextBoundaryFinder>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace linebreaks {

namespace {

// The line breaking classes of the characters the table reads; Start
// stands before the paragraph's first character that is no blank, Other
// for a character the table does not know.
enum Class : unsigned char {
    OP, // opening punctuation
    CL, // closing punctuation
    CP, // closing parenthesis
    QU, // ambiguous quotation
    GL, // no-break glue
    EX, // exclamation, interrogation
    SY, // solidus
    IS, // infix separator
    PR, // prefix numeric
    PO, // postfix numeric
    NU, // digit
    AL, // letter
    HY, // hyphen
    BA, // break after
    BB, // break before
    B2, // break on either side
    IN, // inseparable
    ID, // ideograph
    ClassCount,
    SP = ClassCount,
    CM, // a control character, which joins the character before it
    Start,
    Other,
};

// Between the last character before and the next one: '_' a break, '%' a
// break only with blanks between, '^' none. Rows: the character before;
// columns: OP CL CP QU GL EX SY IS PR PO NU AL HY BA BB B2 IN ID.
constexpr const char* Pairs[ClassCount] = {
    "^^^^^^^^^^^^^^^^^^", // OP
    "_^^%%^^^%%__%%____", // CL
    "_^^%%^^^%%%%%%____", // CP
    "^^^%%^^^%%%%%%%%%%", // QU
    "%^^%%^^^%%%%%%%%%%", // GL
    "_^^%%^^^____%%____", // EX
    "_^^%%^^^__%_%%____", // SY
    "_^^%%^^^__%%%%____", // IS
    "%^^%%^^^__%%%%___%", // PR
    "%^^%%^^^__%%%%____", // PO
    "%^^%%^^^%%%%%%__%_", // NU
    "%^^%%^^^%%%%%%__%_", // AL
    "_^^%_^^^__%_%%____", // HY
    "_^^%_^^^____%%____", // BA
    "%^^%%^^^%%%%%%%%%%", // BB
    "_^^%%^^^____%%_^__", // B2
    "_^^%%^^^____%%__%_", // IN
    "_^^%%^^^_%__%%__%_", // ID
};

struct AsciiClasses {
    Class of[128];
    constexpr AsciiClasses() : of() {
        for (int c = 0; c < 128; ++c)
            of[c] = CM;
        for (int c = 9; c <= 13; ++c)
            of[c] = SP; // shown as a blank
        of[' '] = SP;
        for (int c = 'a'; c <= 'z'; ++c)
            of[c] = AL;
        for (int c = 'A'; c <= 'Z'; ++c)
            of[c] = AL;
        for (int c = '0'; c <= '9'; ++c)
            of[c] = NU;
        for (const char c : "#&*<=>@^_`~")
            if (c)
                of[static_cast<int>(c)] = AL;
        of['!'] = EX;
        of['?'] = EX;
        of['"'] = QU;
        of['\''] = QU;
        of['$'] = PR;
        of['+'] = PR;
        of['\\'] = PR;
        of['%'] = PO;
        of['('] = OP;
        of['['] = OP;
        of['{'] = OP;
        of[')'] = CP;
        of[']'] = CP;
        of['}'] = CL;
        of[','] = IS;
        of['.'] = IS;
        of[':'] = IS;
        of[';'] = IS;
        of['-'] = HY;
        of['/'] = SY;
        of['|'] = BA;
    }
};
constexpr AsciiClasses Ascii;

Class ClassOf(char32_t character) {
    if (character < 0x80)
        return Ascii.of[character];
    if (character == 0xFFFD)
        return AL; // what malformed bytes read as
    if (character >= 0xC0 && character <= 0x17F)
        return character == 0xD7 || character == 0xF7 ? Other : AL;
    if ((character >= 0x391 && character <= 0x3A9) || (character >= 0x3AC && character <= 0x3CE))
        return AL; // Greek letters
    if (character >= 0x400 && character <= 0x45F)
        return AL; // Cyrillic letters
    switch (character) {
    case 0xA0:
        return GL;
    case 0xAB:
    case 0xBB:
    case 0x2018:
    case 0x2019:
    case 0x201C:
    case 0x201D:
        return QU;
    case 0x2013:
        return BA;
    case 0x2014:
        return B2;
    case 0x2026:
        return IN;
    default:
        break;
    }
    // Ideographs but the marks that combine with them (tone and sound
    // marks), which only the platform places.
    if ((character >= 0x302A && character <= 0x302F) || character == 0x3099 || character == 0x309A)
        return Other;
    return characters::IsIdeographic(character) ? ID : Other;
}

bool IsBlankCharacter(char32_t character) {
    return character == ' ' || (character >= 9 && character <= 13);
}

// Whether a line may break before a character of class next when the last
// character before it that is no blank is of class before: without blanks
// between (direct) and with (indirect). Nothing breaks after Start.
struct Decisions {
    bool direct[Start + 1][ClassCount] = {};
    bool indirect[Start + 1][ClassCount] = {};
    constexpr Decisions() {
        for (int before = 0; before < ClassCount; ++before)
            for (int next = 0; next < ClassCount; ++next) {
                direct[before][next] = Pairs[before][next] == '_';
                indirect[before][next] = Pairs[before][next] != '^';
            }
    }
};
constexpr Decisions Decide;

// Where the first byte of 0x80 or more lies from at on; size when none.
std::size_t NextBeyondAscii(const unsigned char* bytes, std::size_t size, std::size_t at) {
#if defined(__SSE2__)
    while (size - at >= 16) {
        const __m128i span = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
        const unsigned high = static_cast<unsigned>(_mm_movemask_epi8(span));
        if (high != 0)
            return at + static_cast<std::size_t>(__builtin_ctz(high));
        at += 16;
    }
#endif
    while (at < size && bytes[at] < 0x80)
        ++at;
    return at;
}

// The class of character index of run, which the table knows.
inline Class ClassAt(const TextRun& run, int index) {
    if (runtext::IsSingleByte(run)) {
        const auto byte = static_cast<unsigned char>(run.text[static_cast<std::size_t>(index)]);
        return byte < 0x80 ? Ascii.of[byte] : AL; // a byte alone beyond ASCII reads as U+FFFD
    }
    const char32_t character = runtext::CharacterAt(run, index);
    return character < 0x80 ? Ascii.of[character] : ClassOf(character);
}

// The character before (run, index) in the paragraph from first, moving
// there; false at the paragraph's start.
bool StepBack(const TextRun* first, const TextRun*& run, int& index) {
    while (index == 0) {
        if (run == first)
            return false;
        --run;
        index = run->length;
    }
    --index;
    return true;
}

} // namespace

bool TableKnows(const TextRun* first, const TextRun* end) {
    for (const TextRun* run = first; run != end; ++run) {
        if (run->shaped)
            return false;
        // The table knows every ASCII character: only those beyond are
        // looked at.
        if (runtext::IsSingleByte(*run))
            continue;
        const auto* bytes = reinterpret_cast<const unsigned char*>(run->text.data());
        const std::size_t size = run->text.size();
        std::size_t at = NextBeyondAscii(bytes, size, 0);
        while (at < size) {
            // A character beyond ASCII, or a continuation byte after ASCII
            // (U+FFFD, which the table knows).
            if (at > 0 && bytes[at - 1] < 0x80 && (bytes[at] & 0xC0) == 0x80)
                --at;
            if (ClassOf(runtext::DecodeCharacter(run->text, at)) == Other)
                return false;
            at = NextBeyondAscii(bytes, size, at);
        }
    }
    return true;
}

bool TableMayBreakBefore(const TextRun* first, const TextRun* run, int index) {
    const char32_t character = runtext::CharacterAt(*run, index);
    Class next = character < 0x80 ? Ascii.of[character] : ClassOf(character);
    if (next == SP || !StepBack(first, run, index))
        return false;
    Class before = ClassAt(*run, index);
    const char32_t adjacent = runtext::CharacterAt(*run, index);
    if (next == CM) {
        if (before != SP)
            return false; // it joins the character before
        next = AL;        // after a blank it stands alone, as a letter
    }
    // The last character before that is no blank, and whether blanks lie
    // between.
    bool blanks = false;
    while (before == SP) {
        if (!StepBack(first, run, index))
            return false; // nothing but blanks before: no break after the start
        blanks = true;
        before = ClassAt(*run, index);
    }
    // Control characters take the class of the character they join; one
    // after a blank or at the start stands as a letter.
    while (before == CM) {
        if (!StepBack(first, run, index)) {
            before = AL;
            break;
        }
        before = ClassAt(*run, index);
        if (before == SP)
            before = AL;
    }
    if (next == ID || (before == ID && !blanks))
        return characters::MayBreakBetween(blanks ? U' ' : adjacent, character);
    return blanks ? Decide.indirect[before][next] : Decide.direct[before][next];
}

namespace {

// TableLastBreak with classOf(index) giving the class of a character of run.
template <typename ClassOfIndex>
int LastBreakBy(const TextRun* first, const TextRun& run, int from, int lowest,
                const ClassOfIndex& classOf) {
    // Each character's class is read once, looking back: a character right
    // after another in the run breaks where the pair does, one after blanks
    // where the character before them and it do; only one at the run's
    // start or by a control character is looked at in full.
    Class next = from >= lowest ? classOf(from) : SP;
    for (int index = from; index >= lowest; --index) {
        const Class before = index > 0 ? classOf(index - 1) : Start;
        if (next == SP || (next == CM && before != SP && before != Start)) {
            next = before;
            continue;
        }
        Class last = before;
        for (int earlier = index - 2; last == SP; --earlier)
            last = earlier >= 0 ? classOf(earlier) : Start;
        bool mayBreak = false;
        if (last == Start || last == CM || next == CM) {
            mayBreak = TableMayBreakBefore(first, &run, index);
        } else if (next == ID || before == ID) {
            mayBreak = characters::MayBreakBetween(
                before == SP ? U' ' : runtext::CharacterAt(run, index - 1),
                runtext::CharacterAt(run, index));
        } else {
            mayBreak = before == SP ? Decide.indirect[last][next] : Decide.direct[last][next];
        }
        if (mayBreak)
            return index;
        next = before;
    }
    return -1;
}

} // namespace

int TableLastBreak(const TextRun* first, const TextRun& run, int from, int lowest) {
    if (runtext::IsSingleByte(run)) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(run.text.data());
        return LastBreakBy(first, run, from, lowest, [bytes](int index) {
            const unsigned char byte = bytes[index];
            return byte < 0x80 ? Ascii.of[byte] : AL; // a byte alone beyond ASCII is U+FFFD
        });
    }
    return LastBreakBy(first, run, from, lowest, [&run](int index) { return ClassAt(run, index); });
}

void MarkParagraphByPlatform(const TextRun* first, const TextRun* end, unsigned char* marks) {
    QString text;
    for (const TextRun* run = first; run != end; ++run)
        text += runtext::ShownText(*run, 0, run->length);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Line, text);
    bool started = false; // a character that is no blank was seen
    char32_t previous = 0;
    qsizetype at = 0;
    for (const TextRun* run = first; run != end; ++run) {
        for (int i = 0; i < run->length; ++i, ++marks) {
            char32_t character = text[at].unicode();
            const qsizetype units =
                QChar::isHighSurrogate(character) && at + 1 < text.size() ? 2 : 1;
            if (units == 2)
                character = QChar::surrogateToUcs4(text[at], text[at + 1]);
            bool mayBreak = false;
            if (!IsBlankCharacter(character)) {
                if (started) {
                    if (characters::IsIdeographic(previous) || characters::IsIdeographic(character))
                        mayBreak = characters::MayBreakBetween(previous, character);
                    else {
                        finder.setPosition(at);
                        mayBreak = finder.isAtBoundary();
                    }
                }
                started = true;
            }
            *marks = mayBreak ? BreakBefore : 0;
            previous = character;
            at += units;
        }
    }
}

void MarkClusters(const TextRun& run, unsigned char* marks) {
    const QString text = runtext::ShownText(run, 0, run.length);
    QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, text);
    int index = 0;
    for (qsizetype at = 0; at < text.size(); ++at) {
        if (text[at].isLowSurrogate())
            continue;
        clusters.setPosition(at);
        if (index > 0 && !clusters.isAtBoundary())
            marks[index] =
                static_cast<unsigned char>((marks[index] & ~BreakBefore) | InsideCluster);
        ++index;
    }
}

} // namespace linebreaks
