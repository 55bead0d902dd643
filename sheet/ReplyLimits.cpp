#include "ReplyLimits.h"

ReplyPart ReplyWithinBytes(std::string_view reply, std::size_t maxBytes) {
    const std::string_view head =
        reply.substr(0, maxBytes < reply.size() ? maxBytes + 1 : maxBytes);
    const std::string_view text = head.substr(0, head.find('\0'));
    if (text.size() <= maxBytes) {
        return {text, false};
    }
    const std::size_t lastLineEnd =
        maxBytes == 0 ? std::string_view::npos : text.rfind('\n', maxBytes - 1);
    if (lastLineEnd == std::string_view::npos) {
        return {{}, true};
    }
    return {text.substr(0, lastLineEnd + 1), true};
}
