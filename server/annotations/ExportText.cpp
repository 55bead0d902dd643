#include "ExportText.h"

#include <utility>

namespace ulklibrary {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The code point at text[at] and the bytes it takes: U+FFFD for one byte
// where no well-formed UTF-8 sequence starts (overlong forms and surrogates
// among them).
std::pair<char32_t, std::size_t> Decode(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80)
        return {lead, 1};
    std::size_t length = 0;
    char32_t code = 0;
    char32_t least = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
        least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
        least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
        least = 0x10000;
    } else {
        return {kReplacement, 1};
    }
    if (text.size() - at < length)
        return {kReplacement, 1};
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0) != 0x80)
            return {kReplacement, 1};
        code = (code << 6) | (next & 0x3F);
    }
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return {kReplacement, 1};
    return {code, length};
}

void AppendUtf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

// C0, DEL and C1: what a terminal may act on.
bool IsControl(char32_t code) {
    return code < 0x20 || (code >= 0x7F && code <= 0x9F);
}

// text as well-formed UTF-8 without control characters but tab: each line
// end (CR LF, CR, LF) made lineEnd, vertical tab and form feed blanks, the
// others U+FFFD, so that no two words run together.
std::string WithoutControls(std::string_view text, char lineEnd) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const auto [code, length] = Decode(text, at);
        at += length;
        if (code == '\r' || code == '\n') {
            if (code == '\r' && at < text.size() && text[at] == '\n')
                ++at;
            out.push_back(lineEnd);
        } else if (code == '\v' || code == '\f') {
            out.push_back(' ');
        } else if (code != '\t' && IsControl(code)) {
            AppendUtf8(out, kReplacement);
        } else {
            AppendUtf8(out, code);
        }
    }
    return out;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// One line of text without controls, its Markdown and HTML characters
// escaped; at the start of a line also those that would open a list, a
// thematic break or a heading's underline there.
void AppendEscaped(std::string& out, std::string_view line, bool startsALine) {
    std::size_t i = 0;
    if (startsALine) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            out.push_back(line[i++]);
        std::size_t digits = i;
        while (digits < line.size() && IsDigit(line[digits]))
            ++digits;
        if (i < line.size() && (line[i] == '-' || line[i] == '+' || line[i] == '=')) {
            out.push_back('\\');
            out.push_back(line[i++]);
        } else if (digits > i && digits < line.size() &&
                   (line[digits] == '.' || line[digits] == ')')) {
            out.append(line.substr(i, digits - i));
            out.push_back('\\');
            out.push_back(line[digits]);
            i = digits + 1;
        }
    }
    for (; i < line.size(); ++i) {
        if (std::string_view("\\`*_[]<>&#|~").find(line[i]) != std::string_view::npos)
            out.push_back('\\');
        out.push_back(line[i]);
    }
}

} // namespace

std::string MarkdownQuote(std::string_view text) {
    const std::string clean = WithoutControls(text, '\n');
    std::string out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = clean.find('\n', start);
        out += "> ";
        AppendEscaped(out, std::string_view(clean).substr(start, end - start), true);
        out.push_back('\n');
        if (end == std::string::npos)
            return out;
        start = end + 1;
    }
}

std::string MarkdownInline(std::string_view text) {
    std::string out;
    AppendEscaped(out, WithoutControls(text, ' '), false);
    return out;
}

std::string JsonString(std::string_view text) {
    static const char* const hex = "0123456789abcdef";
    std::string out = "\"";
    out.reserve(text.size() + 2);
    for (std::size_t at = 0; at < text.size();) {
        const auto [code, length] = Decode(text, at);
        at += length;
        if (code == '"' || code == '\\') {
            out.push_back('\\');
            out.push_back(static_cast<char>(code));
        } else if (code == '\n') {
            out += "\\n";
        } else if (code == '\r') {
            out += "\\r";
        } else if (code == '\t') {
            out += "\\t";
        } else if (IsControl(code) || code == 0x2028 || code == 0x2029) {
            out += "\\u";
            for (int shift = 12; shift >= 0; shift -= 4)
                out.push_back(hex[(code >> shift) & 0xF]);
        } else {
            AppendUtf8(out, code);
        }
    }
    out.push_back('"');
    return out;
}

} // namespace ulklibrary
