/*
 * Converts UTF-8 to Windows-1252 for reading, not for a round trip. FromUtf8 takes one code point
 * at a time from NextCodePoint and looks for its byte in ASCII, Latin-1 and HighCharacters, then
 * for a substitute in ClosestForm, and writes "?" last. FromUtf8Line tidies the blanks of that
 * result. FirstMalformedUtf8 uses the same decoder, so it stops at the first place FromUtf8 would
 * count as malformed. Characters may be dropped or become several bytes, so offsets in the text do
 * not carry over to the result.
 */
#include "Utf8ToWindows1252.h"

#include "Windows1252.h"

#include <array>
#include <cstdint>
#include <optional>
#include <unordered_map>

namespace windows1252 {

namespace {

// Above U+10FFFF, so no decoded character can equal it; a U+FFFD in the text stays an ordinary
// character.
constexpr char32_t kMalformed = 0xFFFFFFFF;

// Decodes one UTF-8 sequence at text[at]; advances at. Overlong forms,
// surrogates and code points above U+10FFFF are malformed.
char32_t NextCodePoint(std::string_view text, std::size_t& at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) {
        ++at;
        return lead;
    }
    int length = 0;
    char32_t code = 0;
    char32_t minimum = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        code = lead & 0x1F;
        minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        code = lead & 0x0F;
        minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        code = lead & 0x07;
        minimum = 0x10000;
    } else {
        // Every failure steps over the first byte alone, so the bytes after it are read afresh: E2
        // 41 gives one malformed byte and then "A".
        ++at;
        return kMalformed;
    }
    // Checked before the loop reads ahead, which keeps byte() inside the text. A text ending in E6
    // 97 yields two malformed bytes, one for each.
    if (at + length > text.size()) {
        ++at;
        return kMalformed;
    }
    for (int i = 1; i < length; ++i) {
        const unsigned char next = byte(at + i);
        if ((next & 0xC0) != 0x80) {
            ++at;
            return kMalformed;
        }
        code = (code << 6) | (next & 0x3F);
    }
    // The minimum catches overlong forms: C0 AF decodes to 0x2F, which is below 0x80 and so is
    // refused.
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        ++at;
        return kMalformed;
    }
    at += length;
    return code;
}

// The code page's own characters above 0x7F outside Latin-1, found by
// reading the code page's table backwards once.
const std::unordered_map<char32_t, char>& HighCharacters() {
    // Built on the first call and kept for the life of the program. The undefined bytes are left
    // out, so U+0081 is not found here and FromUtf8 drops it, whereas ByteFor gives it byte 0x81.
    static const std::unordered_map<char32_t, char> table = [] {
        std::unordered_map<char32_t, char> map;
        for (unsigned char b = 0x80; b <= 0x9F; ++b)
            if (IsDefined(b))
                map.emplace(CodePoint(b), static_cast<char>(b));
        return map;
    }();
    return table;
}

// Base letters of Latin Extended-A, U+0100 to U+017F ("*" where the letter
// needs two, handled below).
constexpr std::string_view kLatinExtendedA = "AaAaAaCcCcCcCcDd"
                                             "DdEeEeEeEeEeGgGg"
                                             "GgGgHhHhIiIiIiIi"
                                             "Ii**JjKkkLlLlLlL"
                                             "lLlNnNnNnnNnOoOo"
                                             "OoOoRrRrRrSsSsSs"
                                             "SsTtTtTtUuUuUuUu"
                                             "UuUuWwYyYZzZzZzs";

// The closest form of a character the code page lacks: empty to drop it,
// nullopt when there is none.
std::optional<std::string_view> ClosestForm(char32_t code) {
    if (code >= 0x100 && code <= 0x17F) {
        if (code == 0x132)
            return "IJ";
        if (code == 0x133)
            return "ij";
        // The table has one letter for each code point in order: U+0141 is entry 0x41, "L".
        // Letters the code page holds itself, such as U+0160, are found by FromUtf8 before it asks
        // here.
        return kLatinExtendedA.substr(code - 0x100, 1);
    }
    if (code >= 0x300 && code <= 0x36F)
        return ""; // combining accents
    if (code >= 0xFF01 && code <= 0xFF5E) {
        // Full-width forms of ASCII.
        static const std::array<char, 94> ascii = [] {
            std::array<char, 94> characters{};
            for (int i = 0; i < 94; ++i)
                characters[i] = static_cast<char>('!' + i);
            return characters;
        }();
        // The view points into the array, which is static so that it outlives the call. U+FF21 is
        // entry 32, and "!" plus 32 is "A".
        return std::string_view(&ascii[code - 0xFF01], 1);
    }
    switch (code) {
    case 0x0218:
        return "S";
    case 0x0219:
        return "s";
    case 0x021A:
        return "T";
    case 0x021B:
        return "t";
    case 0x00AD: // soft hyphen
    case 0x200B: // zero-width space, non-joiner, joiner
    case 0x200C:
    case 0x200D:
    case 0x2060: // word joiner
    case 0xFEFF: // byte order mark
        return "";
    case 0x2002: // the typographic spaces
    case 0x2003:
    case 0x2004:
    case 0x2005:
    case 0x2006:
    case 0x2007:
    case 0x2008:
    case 0x2009:
    case 0x200A:
    case 0x202F:
    case 0x205F:
    case 0x3000:
        return " ";
    case 0x2010: // hyphens and minus signs
    case 0x2011:
    case 0x2043:
    case 0x2212:
    case 0xFE63:
        return "-";
    case 0x2012: // figure dash
        // The substitutes are bytes of the code page, not UTF-8: 0x96 is the en dash, and 0x97
        // below is the em dash.
        return "\x96";
    case 0x2015: // horizontal bar
        return "\x97";
    case 0x201B:
        return "\x91";
    case 0x201F:
        return "\x93";
    case 0x2032: // primes
        return "'";
    case 0x2033:
        return "\"";
    case 0x2024:
        return ".";
    case 0x2025:
        return "..";
    case 0x2023: // bullets
    case 0x2219:
    case 0x25CF:
    case 0x25E6:
        return "\x95";
    case 0x2044:
    case 0x2215:
        return "/";
    case 0x2190:
        return "<-";
    case 0x2192:
        return "->";
    case 0x2264:
        return "<=";
    case 0x2265:
        return ">=";
    case 0x2260:
        return "!=";
    case 0x3001:
        return ",";
    case 0x3002:
        return ".";
    case 0xFB00:
        return "ff";
    case 0xFB01:
        return "fi";
    case 0xFB02:
        return "fl";
    case 0xFB03:
        return "ffi";
    case 0xFB04:
        return "ffl";
    case 0xFB05:
    case 0xFB06:
        return "st";
    default:
        return std::nullopt;
    }
}

} // namespace

// The order of the tests matters. The code page's own characters come before ClosestForm, so they
// are never replaced, and the rest below 0xA0 are dropped first, since ClosestForm has no form for
// them and they would become "?". The loss counters are added to, not reset, so one ConversionLoss
// can gather several texts.
std::string FromUtf8(std::string_view utf8, ConversionLoss* loss) {
    std::string out;
    // Enough for the whole result: no character becomes more bytes than its UTF-8 took, not even
    // "ffi", which replaces three.
    out.reserve(utf8.size());
    const auto& high = HighCharacters();
    for (std::size_t at = 0; at < utf8.size();) {
        const char32_t code = NextCodePoint(utf8, at);
        if (code == kMalformed) {
            out.push_back('?');
            if (loss)
                ++loss->malformed;
        } else if (code < 0x80) {
            if (code >= 0x20 || IsWhitespace(static_cast<char>(code)))
                out.push_back(static_cast<char>(code));
            // Delete passed the test for 0x20 and above and was just written, so this removes that
            // byte and nothing earlier.
            if (code == 0x7F)
                out.pop_back();
        } else if (code >= 0xA0 && code <= 0xFF && code != 0xAD) {
            // Here the byte has the number of the code point. The soft hyphen, 0xAD, is kept out
            // of this branch so that ClosestForm drops it.
            out.push_back(static_cast<char>(code));
        } else if (const auto found = high.find(code); found != high.end()) {
            out.push_back(found->second);
        } else if (code < 0xA0) {
            // C1 control characters: dropped like the C0 ones.
        } else if (const std::optional<std::string_view> form = ClosestForm(code)) {
            // An empty form appends nothing and counts as no loss: "e" followed by U+0301 gives
            // just "e".
            out.append(*form);
        } else {
            out.push_back('?');
            if (loss)
                ++loss->unmappable;
        }
    }
    return out;
}

std::string FromUtf8Line(std::string_view utf8, ConversionLoss* loss) {
    std::string line;
    bool blank = false;
    for (const char c : FromUtf8(utf8, loss)) {
        if (IsWhitespace(c)) {
            // A blank is only noted here and written when another character follows, so a run at
            // the end vanishes; the test for an empty line does the same for one at the start. "
            // a \t b " becomes "a b". Typographic spaces count too, being blanks already, but a
            // no-break space, 0xA0, is kept as it is.
            blank = !line.empty();
            continue;
        }
        if (blank)
            line.push_back(' ');
        blank = false;
        line.push_back(c);
    }
    return line;
}

std::size_t FirstMalformedUtf8(std::string_view utf8) {
    for (std::size_t at = 0; at < utf8.size();) {
        // NextCodePoint moves at past the byte it refuses, so the position is saved first.
        const std::size_t start = at;
        if (NextCodePoint(utf8, at) == kMalformed)
            return start;
    }
    return std::string_view::npos;
}

} // namespace windows1252
