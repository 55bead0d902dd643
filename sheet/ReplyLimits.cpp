/*
 * Picks the part of a reply worth reading: all text up to the first NUL, or only its whole rows.
 */
#include "ReplyLimits.h"

#include <algorithm>

ReplyPart ReplyWithinBytes(std::string_view reply, std::size_t maxBytes, bool replyCut) {
    // The extra byte shows overflow: with maxBytes 4, "ab\ncd" is cut to "ab\n".
    const std::string_view head =
        reply.substr(0, maxBytes < reply.size() ? maxBytes + 1 : maxBytes);
    const std::size_t nul = head.find('\0');
    const std::string_view text = head.substr(0, nul);
    if (text.size() <= maxBytes && (!replyCut || nul != std::string_view::npos)) {
        return {text, false};
    }
    const std::size_t within = std::min(text.size(), maxBytes);
    const std::size_t lastLineEnd =
        within == 0 ? std::string_view::npos : text.rfind('\n', within - 1);
    if (lastLineEnd == std::string_view::npos) {
        return {{}, true};
    }
    return {text.substr(0, lastLineEnd + 1), true};
}
