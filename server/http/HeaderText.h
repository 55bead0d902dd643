#pragma once

#include <cctype>
#include <string_view>

// The small reading of header values the parser and the header readers share.
namespace ulklibrary::header_text {

// Without the blanks and tabs HTTP allows around a value or list element.
inline std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// For tokens, whose letters are ASCII; lowerCase is in lower case.
inline bool EqualsLowerCase(std::string_view text, std::string_view lowerCase) {
    if (text.size() != lowerCase.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != lowerCase[i])
            return false;
    return true;
}

} // namespace ulklibrary::header_text
