#include "ReferenceTokenizer.h"

#include <array>
#include <cstddef>
#include <cstring>
#include <string>

namespace {

// The order is the column order of Transitions and ClassCount is its width, so a new class needs a
// new column in every row. Digit and Word cells are alike in every state.
enum CharacterClass : unsigned char {
    ClassEnd,
    ClassWord,
    ClassDigit,
    ClassSpace,
    ClassLess,
    ClassGreater,
    ClassSlash,
    ClassCount
};

// The order is the row order of Transitions. StateStop must stay last: it is the number of rows
// and has no row itself, as the loop ends before looking it up.
enum State : unsigned char {
    StateStart,
    StateText,
    StateTextAfterLess,
    StateTextAfterSpace,
    StateTagStart,
    StateOpenTag,
    StateEndTag,
    StateStop
};

enum Action : unsigned char {
    ActionNone,
    ActionAppendText,
    ActionEndText,
    ActionBackUp,
    ActionAppendTag,
    ActionAppendEndTag,
    ActionFinishOpenTag,
    ActionFinishEndTag,
    ActionReportEnd
};

// Interim results of the tag-reading actions; never delivered.
constexpr int ResultInsideOpenTag = 2;
constexpr int ResultInsideEndTag = 100;

// Indexed by character + 1, so the end of input (-1) has a slot of its own
// and every byte 0..255 has one too. Letters and all other characters not
// named here, bytes of 128 and above included, are Word characters.
constexpr std::array<unsigned char, 257> MakeClassTable() {
    std::array<unsigned char, 257> table{};
    table[0] = ClassEnd;
    for (int c = 0; c < 256; ++c) {
        unsigned char cls = ClassWord;
        if (c >= '0' && c <= '9')
            cls = ClassDigit;
        else if ((c >= 9 && c <= 13) || c == ' ')
            cls = ClassSpace;
        else if (c == '<')
            cls = ClassLess;
        else if (c == '>')
            cls = ClassGreater;
        else if (c == '/')
            cls = ClassSlash;
        table[static_cast<std::size_t>(c) + 1] = cls;
    }
    return table;
}
constexpr auto ClassTable = MakeClassTable();

struct Transition {
    Action action;
    State next;
};

// Rows are states, columns character classes: End, Word, Digit, Space, Less,
// Greater, Slash.
constexpr Transition Transitions[StateStop][ClassCount] = {
    // Start
    {{ActionReportEnd, StateStop},
     {ActionAppendText, StateText},
     {ActionAppendText, StateText},
     {ActionNone, StateStart},
     {ActionAppendText, StateTagStart},
     {ActionAppendText, StateText},
     {ActionAppendText, StateText}},
    // Text
    {{ActionEndText, StateStop},
     {ActionAppendText, StateText},
     {ActionAppendText, StateText},
     {ActionAppendText, StateTextAfterSpace},
     {ActionAppendText, StateTextAfterLess},
     {ActionAppendText, StateText},
     {ActionAppendText, StateText}},
    // TextAfterLess
    {{ActionEndText, StateStop},
     {ActionBackUp, StateStop},
     {ActionBackUp, StateStop},
     {ActionAppendText, StateTextAfterSpace},
     {ActionAppendText, StateTextAfterLess},
     {ActionAppendText, StateText},
     {ActionBackUp, StateStop}},
    // TextAfterSpace
    {{ActionEndText, StateStop},
     {ActionAppendText, StateText},
     {ActionAppendText, StateText},
     {ActionNone, StateTextAfterSpace},
     {ActionAppendText, StateTextAfterLess},
     {ActionAppendText, StateText},
     {ActionAppendText, StateText}},
    // TagStart
    {{ActionReportEnd, StateStop},
     {ActionAppendTag, StateOpenTag},
     {ActionAppendTag, StateOpenTag},
     {ActionAppendText, StateTextAfterSpace},
     {ActionAppendText, StateText},
     {ActionFinishOpenTag, StateStop},
     {ActionAppendEndTag, StateEndTag}},
    // OpenTag
    {{ActionReportEnd, StateStop},
     {ActionAppendTag, StateOpenTag},
     {ActionAppendTag, StateOpenTag},
     {ActionAppendTag, StateOpenTag},
     {ActionAppendTag, StateOpenTag},
     {ActionFinishOpenTag, StateStop},
     {ActionAppendTag, StateOpenTag}},
    // EndTag
    {{ActionReportEnd, StateStop},
     {ActionAppendEndTag, StateEndTag},
     {ActionAppendEndTag, StateEndTag},
     {ActionAppendEndTag, StateEndTag},
     {ActionAppendEndTag, StateEndTag},
     {ActionFinishEndTag, StateStop},
     {ActionAppendEndTag, StateEndTag}},
};

// The transition table spread over every character, so that reading a
// character costs one lookup: [state][character + 1].
using CharacterTransitions = std::array<std::array<Transition, 257>, StateStop>;
constexpr CharacterTransitions MakeCharacterTransitions() {
    CharacterTransitions table{};
    for (std::size_t state = 0; state < StateStop; ++state) {
        for (std::size_t slot = 0; slot < 257; ++slot)
            table[state][slot] = Transitions[state][ClassTable[slot]];
    }
    return table;
}
constexpr CharacterTransitions CellOf = MakeCharacterTransitions();

struct NamedTag {
    const char* name;
    int kind;
};

constexpr NamedTag OpenTags[] = {
    {"B", TokenBold}, {"I", TokenItalic}, {"H1", TokenH1}, {"H2", TokenH2},       {"H3", TokenH3},
    {"H4", TokenH4},  {"H5", TokenH5},    {"H6", TokenH6}, {"P", TokenParagraph},
};

constexpr NamedTag EndTags[] = {
    {"B", TokenEndBold},      {"I", TokenEndItalic}, {"H1", TokenEndH1}, {"H2", TokenEndH2},
    {"H3", TokenEndH3},       {"H4", TokenEndH4},    {"H5", TokenEndH5}, {"H6", TokenEndH6},
    {"P", TokenEndParagraph}, {"A", TokenEndAnchor},
};

// Layout elements: the name is the tag's first word; an opening tag may
// carry attributes after a blank.
constexpr NamedTag LayoutTags[] = {
    {"BR", TokenLineBreak}, {"PRE", TokenPre},          {"CODE", TokenCode},
    {"SUP", TokenSup},      {"UL", TokenUnorderedList}, {"OL", TokenOrderedList},
    {"LI", TokenListItem},  {"TABLE", TokenTable},      {"TR", TokenTableRow},
    {"TD", TokenTableCell}, {"TH", TokenTableHeader},   {"TARGET", TokenTarget},
};

char FoldCase(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// The whole name must match; tag names are plain ASCII.
bool SameName(const char* name, const char* tagName) {
    while (*name != '\0' && *tagName != '\0') {
        // Only the markup's side is folded, so a name added to the tables must be in upper case to
        // match.
        if (FoldCase(*name) != *tagName)
            return false;
        ++name;
        ++tagName;
    }
    // Both must have ended together: "H" against "H1" leaves the 1 over and fails.
    return *name == '\0' && *tagName == '\0';
}

template <std::size_t N> int LookUpTag(const char* name, const NamedTag (&tags)[N], int unknown) {
    for (const NamedTag& tag : tags) {
        if (SameName(name, tag.name))
            return tag.kind;
    }
    return unknown;
}

} // namespace

void ReferenceTokenizer::Reset() {
    source = nullptr;
    position = 0;
    length = 0;
    bufferLength = 0;
    characters = 0;
    capped = false;
    buffer[0] = '\0';
    lessStored = false;
}

bool ReferenceTokenizer::SetInput(const char* text, unsigned int textLength) {
    source = text;
    position = 0;
    length = textLength;
    return true;
}

inline int ReferenceTokenizer::ReadCharacter() {
    // The position stays put at the end, so every later read reports the end again.
    if (position >= length)
        return EndOfInput;
    return static_cast<unsigned char>(source[position++]);
}

void ReferenceTokenizer::BackUp(unsigned int count) {
    // Clamped at the start, since the unsigned subtraction would otherwise wrap to a huge
    // position.
    position = count > position ? 0 : position - count;
}

// A token keeps MAX_TOKEN_TEXT characters (UTF-8 sequences) with all their
// bytes; once one byte is dropped, so is the rest of the token.
inline void ReferenceTokenizer::Append(int character) {
    const bool continuing = (character & 0xC0) == 0x80;
    if (!capped && bufferLength < MAX_TOKEN_BYTES && (characters < MAX_TOKEN_TEXT || continuing)) {
        buffer[bufferLength++] = static_cast<char>(character);
        characters += continuing ? 0 : 1;
        lessStored = character == '<';
    } else {
        capped = true;
        lessStored = false;
    }
}

int ReferenceTokenizer::NextToken(HTMLToken& out) {
    bufferLength = 0;
    characters = 0;
    capped = false;
    lessStored = false;
    // The result of the last action performed is the token's kind.
    int result = TokenEnd;
    State state = StateStart;
    while (state != StateStop) {
        const int character = ReadCharacter();
        const Transition cell = CellOf[state][static_cast<std::size_t>(character + 1)];
        state = cell.next;
        switch (cell.action) {
        case ActionNone:
            // A byte passed over (a collapsed blank) once the token is full:
            // what follows belongs to no character the token kept.
            if (characters == MAX_TOKEN_TEXT)
                capped = true;
            break;
        case ActionAppendText:
            Append(character);
            result = TokenText;
            break;
        case ActionEndText:
            TerminateBuffer();
            result = TokenText;
            break;
        case ActionBackUp:
            // The text ends before a "<" that starts a tag: give the "<" back
            // so that the next token begins with it.
            BackUp(2);
            if (lessStored && bufferLength > 0 && buffer[bufferLength - 1] == '<') {
                --bufferLength;
                --characters;
            }
            TerminateBuffer();
            result = TokenText;
            break;
        case ActionAppendTag:
            Append(character);
            result = ResultInsideOpenTag;
            break;
        case ActionAppendEndTag:
            Append(character);
            result = ResultInsideEndTag;
            break;
        case ActionFinishOpenTag:
            TerminateBuffer();
            result = ClassifyOpenTag();
            break;
        case ActionFinishEndTag:
            TerminateBuffer();
            result = ClassifyEndTag();
            break;
        case ActionReportEnd:
        default:
            result = TokenEnd;
            break;
        }
    }
    if (result == TokenEnd) {
        // Keeps the buffer a valid empty string even though callers must not read it.
        bufferLength = 0;
        TerminateBuffer();
    }
    out.kind = result;
    out.text = buffer;
    out.length = bufferLength;
    out.characters = result == TokenText ? characters : 0;
    return result;
}

int ReferenceTokenizer::ClassifyOpenTag() const {
    const char* name = buffer + 1; // after "<"
    const int kind = LookUpTag(name, OpenTags, TokenUnknownTag);
    if (kind != TokenUnknownTag)
        return kind;
    if ((name[0] == 'A' || name[0] == 'a') && (name[1] == ' ' || name[1] == '\0'))
        return TokenAnchor;
    const std::string word(name, std::strcspn(name, " "));
    return LookUpTag(word.c_str(), LayoutTags, TokenUnknownTag);
}

int ReferenceTokenizer::ClassifyEndTag() const {
    // A tag cut short by the full buffer may lack its "/"; it then has no name.
    const char* name = bufferLength >= 2 ? buffer + 2 : buffer + bufferLength;
    const int kind = LookUpTag(name, EndTags, TokenUnknownEndTag);
    if (kind != TokenUnknownEndTag)
        return kind;
    const int layout = LookUpTag(name, LayoutTags, TokenUnknownTag);
    return layout == TokenUnknownTag ? TokenUnknownEndTag : layout + (TokenEndH1 - TokenH1);
}

namespace {

std::string Describe(int index, const HTMLToken& token) {
    return "token " + std::to_string(index) + " {" + std::to_string(token.kind) + ", \"" +
           std::string(token.text, static_cast<std::size_t>(token.length)) + "\", " +
           std::to_string(token.characters) + " characters}";
}

} // namespace

std::string CompareWithReference(std::string_view markup) {
    ReferenceTokenizer reference;
    reference.Reset();
    reference.SetInput(markup.data(), static_cast<unsigned int>(markup.size()));
    CHTMLTokenizer tokenizer;
    tokenizer.Reset();
    tokenizer.SetInput(markup.data(), static_cast<unsigned int>(markup.size()));
    for (int index = 0;; ++index) {
        HTMLToken expected;
        HTMLToken actual;
        reference.NextToken(expected);
        tokenizer.NextToken(actual);
        if (expected.kind == TokenEnd && actual.kind == TokenEnd)
            return {};
        const bool sameText =
            expected.length == actual.length &&
            std::string_view(expected.text, static_cast<std::size_t>(expected.length)) ==
                std::string_view(actual.text, static_cast<std::size_t>(actual.length)) &&
            actual.text[actual.length] == '\0';
        const bool sameCount =
            expected.kind != TokenText || expected.characters == actual.characters;
        if (expected.kind != actual.kind || !sameText || !sameCount)
            return "expected " + Describe(index, expected) + ", got " + Describe(index, actual);
    }
}
