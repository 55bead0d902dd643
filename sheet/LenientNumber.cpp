/*
 * Reads a number by skipping white space, taking one sign and adding up digits in 64 bits, then
 * clamping the result to 32.
 */
#include "LenientNumber.h"

#include <limits>

namespace {

bool IsWhiteSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

std::size_t LenientNumberReader::SkipWhiteSpace(std::size_t at) {
    // A start inside the remembered run jumps to its end; any other start is scanned and replaces
    // the run.
    if (at >= whiteRunStart_ && at < whiteRunEnd_) {
        return whiteRunEnd_;
    }
    std::size_t end = at;
    while (end < text_.size() && IsWhiteSpace(text_[end])) {
        ++end;
    }
    whiteRunStart_ = at;
    whiteRunEnd_ = end;
    return end;
}

std::int32_t LenientNumberReader::ReadAt(std::size_t at) {
    at = SkipWhiteSpace(at);
    bool negative = false;
    if (at < text_.size() && (text_[at] == '+' || text_[at] == '-')) {
        negative = text_[at] == '-';
        ++at;
    }
    // Past the range the value no longer matters, so a hostile run of
    // digits is read no further than that: it neither wraps nor costs time.
    constexpr std::int64_t kBeyondRange =
        std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    std::int64_t value = 0;
    // The value is at most 2147483648 when a digit is added, so it peaks at 21474836489, far
    // inside 64 bits.
    for (; at < text_.size() && IsDigit(text_[at]) && value <= kBeyondRange; ++at) {
        value = value * 10 + (text_[at] - '0');
    }
    if (negative) {
        value = -value;
    }
    // "2147483648" becomes 2147483647 here, while "-2147483648" is the lowest value itself and
    // passes both checks unchanged.
    if (value > std::numeric_limits<std::int32_t>::max()) {
        return std::numeric_limits<std::int32_t>::max();
    }
    if (value < std::numeric_limits<std::int32_t>::min()) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(value);
}

std::int32_t ReadLenientNumber(std::string_view text) {
    return LenientNumberReader(text).ReadAt(0);
}
