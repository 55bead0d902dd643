#include "LineBreaks.h"

#include "CharacterClasses.h"
#include "RunText.h"

#include <QChar>
#include <QString>
#include <QTextBoundaryFinder>
#include <cstdint>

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
    IO, // ideographic opening bracket
    IC, // ideographic closing punctuation, small kana and the like
    ClassCount,
    SP = ClassCount,
    CM, // a control character, which joins the character before it
    Start,
    Other,
};

// Between the last character before that is no blank and the next one:
// '_' a break, '%' a break only with blanks between, '^' none. Rows: the
// character before; columns: OP CL CP QU GL EX SY IS PR PO NU AL HY BA BB B2
// IN ID IO IC. Next to an ideograph characters::MayBreakBetween decides, so
// the last three columns serve only after blanks. The pairs that
// IsContextual names hold within a number, where they do not break.
constexpr const char* Pairs[ClassCount] = {
    "^^^^^^^^^^^^^^^^^^^^", // OP
    "_^^%%^^^____%%__%___", // CL
    "_^^%%^^^__%%%%__%___", // CP
    "^^^%%^^^%%%%%%%%%%%%", // QU
    "%^^%%^^^%%%%%%%%%%%%", // GL
    "_^^%%^^^____%%__%___", // EX
    "_^^%%^^^____%%__%___", // SY
    "_^^%%^^^___%%%__%___", // IS
    "_^^%%^^^__%%%%__%%%%", // PR
    "_^^%%^^^__%%%%__%___", // PO
    "%^^%%^^^%%%%%%__%___", // NU
    "%^^%%^^^%%%%%%__%___", // AL
    "_^^%_^^^__%_%%__%___", // HY
    "_^^%_^^^____%%__%___", // BA
    "%^^%%^^^%%%%%%%%%%%%", // BB
    "_^^%%^^^____%%_^%___", // B2
    "_^^%%^^^____%%__%___", // IN
    "_^^%%^^^_%__%%__%___", // ID
    "^^^^^^^^^^^^^^^^^^^^", // IO
    "_^^%%^^^____%%__%___", // IC
};

struct AsciiClasses {
    Class of[128];
    constexpr AsciiClasses() : of() {
        for (int c = 0; c < 128; ++c)
            of[c] = CM;
        for (int c = 9; c <= 13; ++c)
            of[c] = SP; // shown as a blank
        of[static_cast<unsigned char>(' ')] = SP;
        for (int c = 'a'; c <= 'z'; ++c)
            of[c] = AL;
        for (int c = 'A'; c <= 'Z'; ++c)
            of[c] = AL;
        for (int c = '0'; c <= '9'; ++c)
            of[c] = NU;
        for (const char c : "#&*<=>@^_`~")
            if (c)
                of[static_cast<int>(c)] = AL;
        of[static_cast<unsigned char>('!')] = EX;
        of[static_cast<unsigned char>('?')] = EX;
        of[static_cast<unsigned char>('"')] = QU;
        of[static_cast<unsigned char>('\'')] = QU;
        of[static_cast<unsigned char>('$')] = PR;
        of[static_cast<unsigned char>('+')] = PR;
        of[static_cast<unsigned char>('\\')] = PR;
        of[static_cast<unsigned char>('%')] = PO;
        of[static_cast<unsigned char>('(')] = OP;
        of[static_cast<unsigned char>('[')] = OP;
        of[static_cast<unsigned char>('{')] = OP;
        of[static_cast<unsigned char>(')')] = CP;
        of[static_cast<unsigned char>(']')] = CP;
        of[static_cast<unsigned char>('}')] = CL;
        of[static_cast<unsigned char>(',')] = IS;
        of[static_cast<unsigned char>('.')] = IS;
        of[static_cast<unsigned char>(':')] = IS;
        of[static_cast<unsigned char>(';')] = IS;
        of[static_cast<unsigned char>('-')] = HY;
        of[static_cast<unsigned char>('/')] = SY;
        of[static_cast<unsigned char>('|')] = BA;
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
    if (character >= 0x4E00 && character <= 0x9FFF)
        return ID; // unified ideographs, the most of such text
    // Ideographs but the marks that combine with them (tone and sound
    // marks), which only the platform places.
    if ((character >= 0x302A && character <= 0x302F) || character == 0x3099 || character == 0x309A)
        return Other;
    if (!characters::IsIdeographic(character))
        return Other;
    if (characters::NeverEndsALine(character))
        return IO;
    return characters::MayBreakBetween(U'\u4E00', character) ? ID : IC;
}

inline Class ClassOfCharacter(char32_t character) {
    return character < 0x80 ? Ascii.of[character] : ClassOf(character);
}

bool IsBlankCharacter(char32_t character) {
    return character == ' ' || (character >= 9 && character <= 13);
}

bool IsIdeographicClass(Class c) {
    return c == ID || c == IO || c == IC;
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

// The pairs that hold together within a number: "$(5", "12.5", "(12)%".
bool IsContextual(Class before, Class next) {
    return (next == NU && (before == SY || before == IS)) ||
           ((next == PR || next == PO) && (before == CL || before == CP)) ||
           (next == OP && (before == PR || before == PO));
}

// A character of a paragraph, moved over it one character at a time.
struct Cursor {
    const TextRun* first;
    const TextRun* end;
    const TextRun* run;
    int index;

    char32_t Character() const { return runtext::CharacterAt(*run, index); }
    Class ClassHere() const { return ClassOfCharacter(Character()); }
    // To the character before; false at the paragraph's start.
    bool Back() {
        while (index == 0) {
            if (run == first)
                return false;
            --run;
            index = run->length;
        }
        --index;
        return true;
    }
    // To the character after; false at the paragraph's end.
    bool Forward() {
        if (index + 1 < run->length) {
            ++index;
            return true;
        }
        if (run + 1 == end)
            return false;
        ++run;
        index = 0;
        return true;
    }
};

// The class of the character at cursor with the control characters that
// join it taken back to the character they join (one after a blank or at
// the start stands as a letter); moves the cursor there.
Class BaseClass(Cursor& cursor) {
    Class c = cursor.ClassHere();
    while (c == CM) {
        if (!cursor.Back())
            return AL;
        c = cursor.ClassHere();
        if (c == SP) {
            cursor.Forward();
            return AL;
        }
    }
    return c;
}

// Whether the digits of a number lead up to the character at cursor, of
// the classes of a number's inside: digits, separators, and one closing
// bracket when closingBracket.
bool InNumber(Cursor cursor, bool closingBracket) {
    Class c = BaseClass(cursor);
    if (closingBracket && (c == CL || c == CP)) {
        if (!cursor.Back())
            return false;
        c = BaseClass(cursor);
    }
    for (;;) {
        if (c == NU)
            return true;
        if (c != SY && c != IS)
            return false;
        if (!cursor.Back())
            return false;
        c = BaseClass(cursor);
    }
}

// Whether a contextual pair breaks: before at cursor (its last character),
// next at the cursor after.
bool ContextualBreak(Cursor cursor, Cursor after, Class next) {
    if (next == OP) {
        // "$(5": no break when a digit follows the bracket.
        while (after.Forward()) {
            const Class c = after.ClassHere();
            if (c != CM)
                return c != NU;
        }
        return true;
    }
    return !InNumber(cursor, next == PR || next == PO);
}

} // namespace

bool TableKnowsCharacter(char32_t character) {
    // As ClassOf has it, without telling the ideographs' classes apart:
    // this is asked of every character a page holds beyond ASCII.
    if (character < 0x2E80 || character == 0xFFFD)
        return ClassOf(character) != Other;
    if ((character >= 0x302A && character <= 0x302F) || character == 0x3099 || character == 0x309A)
        return false;
    if ((character >= 0x4E00 && character <= 0x9FFF) ||
        (character >= 0x3000 && character <= 0x30FF))
        return true; // unified ideographs, kana and their punctuation
    return characters::IsIdeographic(character);
}

bool TableKnows(const TextRun* first, const TextRun* end) {
    for (const TextRun* run = first; run != end; ++run) {
        if (run->shaped)
            return false;
        std::size_t at = 0;
        for (int i = 0; i < run->length; ++i)
            if (!TableKnowsCharacter(runtext::NextCharacter(run->text, at)))
                return false;
    }
    return true;
}

bool TableMayBreakBefore(const Paragraph& paragraph, const TextRun* run, int index) {
    const Cursor at{paragraph.first, paragraph.end, run, index};
    Cursor cursor = at;
    const char32_t character = cursor.Character();
    Class next = ClassOfCharacter(character);
    if (next == SP || !cursor.Back())
        return false;
    const char32_t adjacent = cursor.Character();
    Class before = ClassOfCharacter(adjacent);
    if (next == CM) {
        if (before != SP)
            return false; // it joins the character before
        next = AL;        // after a blank it stands alone, as a letter
    }
    // The last character before that is no blank, and whether blanks lie
    // between.
    const bool blanks = before == SP;
    while (before == SP) {
        if (!cursor.Back())
            return false; // nothing but blanks before: no break after the start
        before = cursor.ClassHere();
    }
    if (character >= 0x2E80 || adjacent >= 0x2E80) {
        // Next to an ideograph; a control character is no ideograph.
        const Class shown = ClassOf(character);
        if ((IsIdeographicClass(shown) || (!blanks && IsIdeographicClass(ClassOf(adjacent)))) &&
            shown != CM)
            return characters::MayBreakBetween(blanks ? U' ' : adjacent, character);
    }
    before = BaseClass(cursor);
    if (!blanks && IsContextual(before, next))
        return ContextualBreak(cursor, at, next);
    return blanks ? Decide.indirect[before][next] : Decide.direct[before][next];
}

namespace {

// TableLastBreak with classOf(index) giving the class of a character of run.
template <typename ClassOfIndex>
int LastBreakBy(const Paragraph& paragraph, const TextRun& run, int from, int lowest,
                const ClassOfIndex& classOf) {
    // Each character's class is read once, looking back: a character right
    // after another in the run breaks where the pair does, one after blanks
    // where the character before them and it do; only one at the run's
    // start, by a control character, an ideograph or in a number is looked
    // at in full.
    Class next = from >= lowest ? classOf(from) : SP;
    for (int index = from; index >= lowest; --index) {
        const Class before = index > 0 ? classOf(index - 1) : Start;
        if (next == SP || (next == CM && before != SP && before != Start)) {
            next = before;
            continue;
        }
        // The last character before the blanks, back into the runs before
        // when the blanks reach the run's start.
        Class last = before;
        if (before == SP) {
            int earlier = index - 2;
            while (earlier >= 0 && (last = classOf(earlier)) == SP)
                --earlier;
            if (earlier < 0) {
                Cursor cursor{paragraph.first, paragraph.end, &run, 0};
                last = Start;
                while (cursor.Back()) {
                    const Class c = cursor.ClassHere();
                    if (c != SP) {
                        last = c;
                        break;
                    }
                }
            }
        }
        bool mayBreak = false;
        if (before != SP && before != Start && before != CM && next != CM &&
            (IsIdeographicClass(next) || IsIdeographicClass(before)))
            // Next to an ideograph in the run: the pair alone decides.
            mayBreak = characters::MayBreakBetween(runtext::CharacterAt(run, index - 1),
                                                   runtext::CharacterAt(run, index));
        else if (last == Start || last == CM || next == CM || IsIdeographicClass(next) ||
                 IsIdeographicClass(before) || (before != SP && IsContextual(last, next)))
            mayBreak = TableMayBreakBefore(paragraph, &run, index);
        else
            mayBreak = before == SP ? Decide.indirect[last][next] : Decide.direct[last][next];
        if (mayBreak)
            return index;
        next = before;
    }
    return -1;
}

} // namespace

// First bytes of the characters that are letters or digits wherever the
// table reads a paragraph: ASCII letters and digits, and the lead bytes of
// U+00C0..U+017F, U+0380..U+03FF and U+0400..U+047F, of which a paragraph
// the table reads holds only letters. In a run of single bytes, a byte
// beyond ASCII alone reads as U+FFFD, a letter too.
struct PlainBytes {
    bool lead[256] = {};
    bool single[256] = {};
    constexpr PlainBytes() {
        for (int c = 0; c < 256; ++c) {
            const bool ascii =
                (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
            lead[c] = ascii || (c >= 0xC3 && c <= 0xC5) || (c >= 0xCE && c <= 0xD1);
            single[c] = ascii || c >= 0x80;
        }
    }
};
constexpr PlainBytes Plain;

namespace {

// The ASCII characters after which, and one blank or more, a line may
// break before a letter or a digit: all but blanks, control characters
// and what the table holds otherwise.
struct AfterBlanks {
    bool breaks[128] = {};
    constexpr AfterBlanks() {
        for (int c = 0; c < 128; ++c) {
            const Class before = Ascii.of[c];
            breaks[c] = before != SP && before != CM && Decide.indirect[before][AL] &&
                        Decide.indirect[before][NU];
        }
    }
};
constexpr AfterBlanks BreaksAfterBlanks;

// Whether character index of run is a blank of one byte (a blank byte that
// continuation bytes follow reads as U+FFFD).
bool IsBlankByteAt(const TextRun& run, int index) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(run.text.data());
    if (runtext::IsSingleByte(run))
        return IsBlankCharacter(bytes[index]);
    if (run.characterStarts.empty())
        return false;
    const std::uint32_t start = run.characterStarts[static_cast<std::size_t>(index)];
    const std::size_t end = index + 1 < run.length
                                ? run.characterStarts[static_cast<std::size_t>(index) + 1]
                                : run.text.size();
    return end == start + 1 && IsBlankCharacter(bytes[start]);
}

// Whether character index of run is no blank, and a line may break after
// it and blanks before a letter or a digit; false may only mean not known
// at once.
bool BreaksBeforeWordAfter(const TextRun& run, int index) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(run.text.data());
    if (runtext::IsSingleByte(run)) {
        const unsigned char byte = bytes[index];
        return byte >= 0x80 || BreaksAfterBlanks.breaks[byte]; // beyond ASCII: U+FFFD
    }
    if (run.characterStarts.empty())
        return false;
    // An ASCII byte that continuation bytes follow reads as U+FFFD, which
    // breaks so too.
    const unsigned char lead = bytes[run.characterStarts[static_cast<std::size_t>(index)]];
    return lead < 0x80 ? BreaksAfterBlanks.breaks[lead] : Plain.lead[lead];
}

// Whether a line may break before character index of run, a letter or
// digit, since one blank comes before it and before that a character that
// BreaksBeforeWordAfter: the most common end of a line, told at once (false
// when not told so).
bool StartsWordAfterBlank(const Paragraph& paragraph, const TextRun& run, int index) {
    Cursor cursor{paragraph.first, paragraph.end, &run, index};
    return cursor.Back() && IsBlankByteAt(*cursor.run, cursor.index) && cursor.Back() &&
           BreaksBeforeWordAfter(*cursor.run, cursor.index);
}

} // namespace

int TableLastBreak(const Paragraph& paragraph, const TextRun& run, int from, int lowest) {
    // A letter or digit after another never breaks: those are passed over
    // by their first bytes alone, the rest read by their classes, but for
    // the start of a word after one blank, told at once.
    const auto* bytes = reinterpret_cast<const unsigned char*>(run.text.data());
    if (runtext::IsSingleByte(run)) {
        while (from > lowest && Plain.single[bytes[from]] && Plain.single[bytes[from - 1]])
            --from;
        if (from >= lowest && Plain.single[bytes[from]] &&
            (from >= 2 ? IsBlankCharacter(bytes[from - 1]) &&
                             (bytes[from - 2] >= 0x80 || BreaksAfterBlanks.breaks[bytes[from - 2]])
                       : StartsWordAfterBlank(paragraph, run, from)))
            return from;
        return LastBreakBy(paragraph, run, from, lowest, [bytes](int index) {
            const unsigned char byte = bytes[index];
            return byte < 0x80 ? Ascii.of[byte] : AL; // a byte alone beyond ASCII is U+FFFD
        });
    }
    if (!run.characterStarts.empty()) {
        const std::uint32_t* starts = run.characterStarts.data();
        while (from > lowest && Plain.lead[bytes[starts[from]]] &&
               Plain.lead[bytes[starts[from - 1]]])
            --from;
        if (from >= lowest && Plain.lead[bytes[starts[from]]]) {
            if (from < 2) {
                if (StartsWordAfterBlank(paragraph, run, from))
                    return from;
            } else if (starts[from] == starts[from - 1] + 1 &&
                       IsBlankCharacter(bytes[starts[from - 1]])) {
                // As BreaksBeforeWordAfter reads the character before the blank
                // (which is one byte, with no continuation bytes after it).
                const unsigned char lead = bytes[starts[from - 2]];
                if (lead < 0x80 ? BreaksAfterBlanks.breaks[lead] : Plain.lead[lead])
                    return from;
            }
        }
    }
    // By each character's first byte where that is ASCII alone.
    return LastBreakBy(paragraph, run, from, lowest, [&run, bytes](int index) {
        const std::size_t start = runtext::ByteOf(run, index);
        const unsigned char lead = bytes[start];
        if (lead < 0x80 && (start + 1 == run.text.size() || (bytes[start + 1] & 0xC0) != 0x80))
            return Ascii.of[lead];
        return ClassOf(runtext::CharacterAt(run, index));
    });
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
                    // Next to an ideograph, unless the character is a mark or
                    // a control character, which joins the one before it.
                    const QChar::Category category = QChar::category(character);
                    const bool joins = category == QChar::Other_Control ||
                                       category == QChar::Mark_NonSpacing ||
                                       category == QChar::Mark_SpacingCombining ||
                                       category == QChar::Mark_Enclosing;
                    if (!joins && (characters::IsIdeographic(previous) ||
                                   characters::IsIdeographic(character)))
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
