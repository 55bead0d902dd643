#include "ReplyCharset.h"

#include "text/Utf8.h"
#include "text/Windows1252.h"

#include <algorithm>

namespace {

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return Lower(x) == Lower(y); });
}

std::string_view Trimmed(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// The bytes a lead byte announces in all; 1 for anything else.
std::size_t SequenceLength(unsigned char lead) {
    if (lead >= 0xC2 && lead <= 0xDF) {
        return 2;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        return 4;
    }
    return 1;
}

// The text without a last character that lacks some of its bytes.
std::string_view WithoutCutCharacter(std::string_view text) {
    const std::size_t lookBack = std::min<std::size_t>(text.size(), 3);
    for (std::size_t back = 1; back <= lookBack; ++back) {
        const auto byte = static_cast<unsigned char>(text[text.size() - back]);
        if (utf8::IsContinuation(byte)) {
            continue;
        }
        return SequenceLength(byte) > back ? text.substr(0, text.size() - back) : text;
    }
    return text;
}

} // namespace

ServerCharset CharsetOfContentType(std::string_view contentType) {
    std::size_t from = contentType.find(';');
    while (from != std::string_view::npos) {
        const std::size_t next = contentType.find(';', from + 1);
        std::string_view parameter = contentType.substr(
            from + 1, next == std::string_view::npos ? std::string_view::npos : next - from - 1);
        const std::size_t equals = parameter.find('=');
        if (equals != std::string_view::npos &&
            EqualIgnoringCase(Trimmed(parameter.substr(0, equals)), "charset")) {
            std::string_view value = Trimmed(parameter.substr(equals + 1));
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
                value = value.substr(1, value.size() - 2);
            }
            return EqualIgnoringCase(value, "utf-8") ? ServerCharset::Utf8
                                                     : ServerCharset::Windows1252;
        }
        from = next;
    }
    return ServerCharset::Windows1252;
}

bool LabelTellsCharset(std::string_view contentType) {
    const std::string_view type = Trimmed(contentType.substr(0, contentType.find(';')));
    return type.empty() || (type.size() >= 5 && EqualIgnoringCase(type.substr(0, 5), "text/"));
}

std::string ReplyTextAsUtf8(std::string_view bytes, ServerCharset charset, bool cut) {
    if (charset == ServerCharset::Utf8) {
        return utf8::Sanitized(cut ? WithoutCutCharacter(bytes) : bytes);
    }
    return windows1252::ToUtf8Exact(bytes);
}
