#pragma once

// The inline reading of CHTMLTokenizer; included by CHTMLTokenizer.h only.

#include <array>
#include <cstddef>
#include <cstring>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace markup_scan {

using Byte = unsigned char;

// Tab, line feed, vertical tab, form feed, carriage return and blank.
inline bool IsSpace(Byte c) {
    return c == ' ' || static_cast<Byte>(c - 9) <= 4;
}

// A "<" inside text followed by one of these stays text; any other
// character (a letter, digit, "/" or anything else of the Word class)
// starts a tag.
inline bool KeepsLessAsText(Byte c) {
    return IsSpace(c) || c == '<' || c == '>';
}

// Once the buffer is full the rest of the text is only consumed: the token
// still ends where a "<" starts a tag, or at the end of the input.
const Byte* SkipRestOfText(const Byte* p, const Byte* end);

// A tag that does not end within the spans read inline (one near the end of
// the input, or longer than the buffer): reads it as ReadTag does.
int ReadTagBySearch(const Byte*& p, const Byte* end, char* buffer, int& stored);

#if defined(__SSE2__)
// Bit i set when byte i of the span is whitespace.
inline unsigned SpaceMask(__m128i span) {
    const __m128i belowTab = _mm_sub_epi8(span, _mm_set1_epi8(9));
    const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(belowTab, _mm_set1_epi8(4)), belowTab);
    const __m128i blank = _mm_cmpeq_epi8(span, _mm_set1_epi8(' '));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(control, blank)));
}

inline unsigned ByteMask(__m128i span, char c) {
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(span, _mm_set1_epi8(c))));
}
#endif

inline bool IsContinuation(Byte c) {
    return (c & 0xC0) == 0x80;
}

// Set bits of a 16-bit span mask. Inline: without the processor's own
// instruction enabled the builtin calls a library function, a call for
// every span of text.
inline int CountBits16(unsigned mask) {
#if defined(__POPCNT__)
    return __builtin_popcount(mask);
#else
    mask = mask - ((mask >> 1) & 0x5555u);
    mask = (mask & 0x3333u) + ((mask >> 2) & 0x3333u);
    mask = (mask + (mask >> 4)) & 0x0F0Fu;
    return static_cast<int>((mask + (mask >> 8)) & 0x1Fu);
#endif
}

#if defined(__SSE2__)
// Bit i set when byte i of the span continues a UTF-8 sequence (0x80..0xBF,
// the signed bytes below -64), and so starts no character.
inline unsigned ContinuationMask(__m128i span) {
    return static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmplt_epi8(span, _mm_set1_epi8(static_cast<char>(-64)))));
}
#endif

// How far a text token has got: bytes in the buffer and the characters
// (UTF-8 sequences) they make, which is what the cap counts.
struct TextCount {
    int bytes = 0;
    int characters = 0;
};

// Reads the rest of a text token from p on into buffer, which holds count
// already; afterSpace: the last character taken was whitespace, so further
// whitespace collapses into it. Plain characters and single whitespace
// characters are copied a span at a time; only a "<" and a second
// whitespace character need a closer look. The token keeps at most
// MAX_TOKEN_TEXT characters, each with all of its bytes (the byte cap only
// bites on input that is not UTF-8). Returns where the next token starts;
// count is the text's extent.
[[gnu::always_inline]] inline const Byte* ReadText(const Byte* p, const Byte* end, char* buffer,
                                                   TextCount& count, bool afterSpace) {
    int bytes = count.bytes;
    int characters = count.characters;
    for (;;) {
#if defined(__SSE2__)
        // Whole spans while one fits in the input and in the buffer. The
        // common span holds neither a "<" nor a second whitespace character
        // and moves on by 16 without waiting for its masks.
        while (end - p >= 16 && bytes <= MAX_TOKEN_BYTES - 16 &&
               characters <= MAX_TOKEN_TEXT - 16) {
            const __m128i span = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(buffer + bytes), span);
            const unsigned spaces = SpaceMask(span);
            const unsigned continuing = ContinuationMask(span);
            const unsigned special =
                (ByteMask(span, '<') | (spaces & ((spaces << 1) | (afterSpace ? 1u : 0u)))) &
                0xFFFFu;
            if (special) {
                const int plain = __builtin_ctz(special);
                bytes += plain;
                characters += plain - CountBits16(continuing & ((1u << plain) - 1u));
                p += plain;
                if (plain > 0)
                    afterSpace = ((spaces >> (plain - 1)) & 1u) != 0;
                break;
            }
            afterSpace = (spaces & 0x8000u) != 0;
            bytes += 16;
            characters += 16 - CountBits16(continuing);
            p += 16;
        }
#endif
        // One byte at a time: the special ones, and the last ones before
        // the end of the input or of the buffer.
        if ((characters == MAX_TOKEN_TEXT && (p == end || !IsContinuation(*p))) ||
            bytes == MAX_TOKEN_BYTES) {
            count = {bytes, characters};
            return SkipRestOfText(p, end);
        }
        if (p == end) {
            count = {bytes, characters};
            return end;
        }
        const Byte c = *p;
        if (IsSpace(c)) {
            if (!afterSpace) {
                buffer[bytes++] = static_cast<char>(c);
                ++characters;
                afterSpace = true;
            }
            ++p;
            continue;
        }
        afterSpace = false;
        if (c != '<') {
            buffer[bytes++] = static_cast<char>(c);
            characters += IsContinuation(c) ? 0 : 1;
            ++p;
            continue;
        }
        if (p + 1 != end && !KeepsLessAsText(p[1])) {
            count = {bytes, characters};
            return p; // the "<" starts the next token, a tag
        }
        buffer[bytes++] = '<';
        ++characters;
        ++p;
    }
}

// The kinds of one-character tag names by byte: [closing][name].
using OneCharacterKinds = std::array<std::array<short, 256>, 2>;
constexpr OneCharacterKinds MakeOneCharacterKinds() {
    OneCharacterKinds kinds{};
    for (int c = 0; c < 256; ++c) {
        kinds[0][static_cast<std::size_t>(c)] = TokenUnknownTag;
        kinds[1][static_cast<std::size_t>(c)] = TokenUnknownEndTag;
    }
    const auto set = [&kinds](char upper, short open, short closing) {
        for (const char c : {upper, static_cast<char>(upper - 'A' + 'a')}) {
            kinds[0][static_cast<Byte>(c)] = open;
            kinds[1][static_cast<Byte>(c)] = closing;
        }
    };
    set('B', TokenBold, TokenEndBold);
    set('I', TokenItalic, TokenEndItalic);
    set('P', TokenParagraph, TokenEndParagraph);
    set('A', TokenAnchor, TokenEndAnchor);
    return kinds;
}
inline constexpr OneCharacterKinds OneCharacterTags = MakeOneCharacterKinds();

// The layout elements by name; an opening one may carry attributes after a
// blank ("<PRE lt>", "<TARGET note-1>").
inline int ClassifyLayoutTag(const Byte* name, std::size_t nameLength, bool closing) {
    struct LayoutTag {
        const char* name;
        int kind;
    };
    static constexpr LayoutTag Tags[] = {
        {"br", TokenLineBreak}, {"pre", TokenPre},          {"code", TokenCode},
        {"sup", TokenSup},      {"ul", TokenUnorderedList}, {"ol", TokenOrderedList},
        {"li", TokenListItem},  {"table", TokenTable},      {"tr", TokenTableRow},
        {"td", TokenTableCell}, {"th", TokenTableHeader},   {"target", TokenTarget},
    };
    std::size_t wordLength = 0;
    while (wordLength < nameLength && name[wordLength] != ' ')
        ++wordLength;
    if (closing && wordLength != nameLength)
        return TokenUnknownEndTag;
    for (const LayoutTag& tag : Tags) {
        const std::size_t length = std::char_traits<char>::length(tag.name);
        if (length != wordLength)
            continue;
        std::size_t i = 0;
        while (i < length && (name[i] | 0x20) == static_cast<Byte>(tag.name[i]))
            ++i;
        if (i == length)
            return closing ? tag.kind + (TokenEndH1 - TokenH1) : tag.kind;
    }
    return closing ? TokenUnknownEndTag : TokenUnknownTag;
}

// A tag's name (after "<" or "</", nameLength characters up to the ">" or
// to a NUL, where a C string would end) compares whole and without regard
// to ASCII case. An opening "A" followed by a blank is an anchor with
// attributes.
inline int ClassifyTag(const Byte* name, std::size_t nameLength, bool closing) {
    const int unknown = closing ? TokenUnknownEndTag : TokenUnknownTag;
    if (nameLength == 0)
        return unknown;
    const Byte first = name[0];
    if (nameLength == 1)
        return OneCharacterTags[closing ? 1 : 0][first];
    const Byte second = name[1];
    if (nameLength == 2 && (first | 0x20) == 'h' && second >= '1' && second <= '6')
        return (closing ? TokenEndH1 : TokenH1) + (second - '1');
    if (!closing && (first | 0x20) == 'a' && second == ' ')
        return TokenAnchor;
    return ClassifyLayoutTag(name, nameLength, closing);
}

// Reads the tag that starts at p ("<", then a character that is not
// whitespace, "<" or ">") into buffer: everything up to the first ">".
// Returns its kind, or TokenEnd when the input ends first and the tag is
// dropped; p moves past the tag.
[[gnu::always_inline]] inline int ReadTag(const Byte*& p, const Byte* end, char* buffer,
                                          int& stored) {
#if defined(__SSE2__)
    // Tags end in the span that starts them, or in one of the next few.
    const bool closing = p[1] == '/';
    const std::size_t nameStart = closing ? 2 : 1;
    std::size_t firstNul = 0; // index + 1 of the first NUL, 0 when none yet
    for (std::size_t offset = 0; offset < 64 && end - p - static_cast<std::ptrdiff_t>(offset) >= 16;
         offset += 16) {
        const __m128i span = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + offset));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(buffer + offset), span);
        const unsigned greater = ByteMask(span, '>');
        unsigned nuls = ByteMask(span, '\0');
        if (greater)
            nuls &= (1u << __builtin_ctz(greater)) - 1u;
        if (nuls && !firstNul)
            firstNul = offset + static_cast<std::size_t>(__builtin_ctz(nuls)) + 1;
        if (!greater)
            continue;
        const std::size_t tagLength = offset + static_cast<std::size_t>(__builtin_ctz(greater));
        const std::size_t nameEnd = firstNul ? firstNul - 1 : tagLength;
        const int kind = ClassifyTag(p + nameStart, nameEnd - nameStart, closing);
        stored = static_cast<int>(tagLength);
        p += tagLength + 1;
        return kind;
    }
#endif
    return ReadTagBySearch(p, end, buffer, stored);
}

} // namespace markup_scan

inline int CHTMLTokenizer::NextToken(HTMLToken& out) {
    using namespace markup_scan;
    const Byte* const begin = reinterpret_cast<const Byte*>(source);
    const Byte* const end = begin + length;
    const Byte* p = begin + position;
    int stored = 0;
    TextCount text;
    int result = TokenEnd;

    while (p != end && IsSpace(*p))
        ++p;
    if (p == end) {
        // Nothing but whitespace was left.
    } else if (*p != '<') {
        p = ReadText(p, end, buffer, text, false);
        result = TokenText;
    } else if (p + 1 == end) {
        p = end; // a lone "<" at the end is a tag cut off
    } else {
        const Byte next = p[1];
        if (IsSpace(next)) {
            buffer[0] = '<';
            text = {1, 1};
            p = ReadText(p + 1, end, buffer, text, false);
            result = TokenText;
        } else if (next == '<') {
            // "<<" at the start of a token: both are text, and the second
            // is taken without looking at what follows it.
            buffer[0] = '<';
            buffer[1] = '<';
            text = {2, 2};
            p = ReadText(p + 2, end, buffer, text, false);
            result = TokenText;
        } else if (next == '>') {
            buffer[0] = '<';
            stored = 1;
            p += 2;
            result = TokenUnknownTag;
        } else {
            result = ReadTag(p, end, buffer, stored);
        }
    }

    if (result == TokenText)
        stored = text.bytes;
    position = static_cast<unsigned int>(p - begin);
    bufferLength = stored;
    buffer[stored] = '\0';
    out.kind = result;
    out.text = buffer;
    out.length = stored;
    out.characters = text.characters;
    return result;
}
