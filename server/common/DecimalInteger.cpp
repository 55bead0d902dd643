/*
 * Parses into a long long and narrows only after the range check, so 2147483648 is refused, not
 * wrapped.
 */
#include "DecimalInteger.h"

#include <charconv>
#include <limits>

namespace ulklibrary {

std::optional<int> ParseInteger(std::string_view text) {
    if (text.empty() || text.size() > 11)
        return std::nullopt;
    if (text.front() == '+')
        return std::nullopt;
    long long value = 0;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    const auto [end, error] = std::from_chars(first, last, value);
    // from_chars stops without error at the first non-digit, so "12a" is caught only by end
    // falling short of last.
    if (error != std::errc() || end != last)
        return std::nullopt;
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(value);
}

} // namespace ulklibrary
