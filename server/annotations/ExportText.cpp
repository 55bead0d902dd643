#include "ExportText.h"

#include "text/Utf8.h"

#include <utility>

namespace ulklibrary {

namespace {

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
        const auto [code, length] = utf8::DecodeAt(text, at);
        at += length;
        if (code == '\r' || code == '\n') {
            if (code == '\r' && at < text.size() && text[at] == '\n')
                ++at;
            out.push_back(lineEnd);
        } else if (code == '\v' || code == '\f') {
            out.push_back(' ');
        } else if (code != '\t' && IsControl(code)) {
            utf8::Append(out, utf8::kReplacement);
        } else {
            utf8::Append(out, code);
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
        const auto [code, length] = utf8::DecodeAt(text, at);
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
            utf8::Append(out, code);
        }
    }
    out.push_back('"');
    return out;
}

} // namespace ulklibrary
