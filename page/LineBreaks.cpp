#include "LineBreaks.h"

#include "CharacterClasses.h"
#include "RunText.h"

#include <QString>
#include <QTextBoundaryFinder>
#include <cstring>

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
            of[c] = Other;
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
    return characters::IsIdeographic(character) ? ID : Other;
}

bool IsBlankCharacter(char32_t character) {
    return character == ' ' || (character >= 9 && character <= 13);
}

// The breaks of the table over one paragraph; false, with marks unfinished,
// at a character it does not know.
bool MarkByTable(const TextRun* first, const TextRun* end, unsigned char* marks) {
    Class before = Start; // the last character that is no blank
    bool blanks = false;  // blanks since that character
    char32_t previous = 0;
    for (const TextRun* run = first; run != end; ++run) {
        const std::string_view text = run->text;
        std::size_t at = 0;
        for (int i = 0; i < run->length; ++i, ++marks) {
            const char32_t character = runtext::NextCharacter(text, at);
            const Class next = ClassOf(character);
            bool mayBreak = false;
            if (next == Other)
                return false;
            if (next == SP) {
                blanks = true;
            } else {
                if (before != Start) {
                    if (next == ID || (before == ID && !blanks))
                        mayBreak = characters::MayBreakBetween(previous, character);
                    else {
                        const char pair = Pairs[before][next];
                        mayBreak = pair == '_' || (pair == '%' && blanks);
                    }
                }
                before = next;
                blanks = false;
            }
            *marks = mayBreak ? BreakBefore : 0;
            previous = character;
        }
    }
    return true;
}

} // namespace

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

void MarkParagraph(const TextRun* first, const TextRun* end, unsigned char* marks) {
    if (!MarkByTable(first, end, marks))
        MarkParagraphByPlatform(first, end, marks);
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
