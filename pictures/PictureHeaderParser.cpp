/*
 * Splits a reply into lines and reads the nine comma-separated fields of a line into a
 * PictureHeader. The lines are views into the caller's text, which must outlive them;
 * ParsePictureHeader copies the caption. Unknown types and unreadable numbers become 0, so a line
 * is refused only for having too few fields.
 */
#include "PictureHeaderParser.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>

std::vector<std::string_view> PictureHeaderLines(std::string_view reply) {
    // The reply's size sets no real limit, as each line takes up at least its line feed.
    return PictureHeaderLines(reply, reply.size()).lines;
}

PictureHeaderList PictureHeaderLines(std::string_view reply, std::size_t maxLines) {
    PictureHeaderList list;
    if (reply.size() <= 2)
        return list;
    std::size_t start = 0;
    while (start < reply.size()) {
        const std::size_t end = reply.find('\n', start);
        if (end == std::string_view::npos) {
            list.cut = true; // a last line without a line feed is not read
            break;
        }
        // Lines past maxLines are still counted: five lines with a limit of 3 give 3 entries and
        // listed = 5.
        if (list.lines.size() < maxLines)
            list.lines.push_back(reply.substr(start, end - start));
        ++list.listed;
        start = end + 1;
        // Looks only at what follows a line feed, so an empty first line does not end the list. A
        // carriage return before a line feed stays in its line; LenientInteger stops at it in the
        // last field.
        if (start < reply.size() && (reply[start] == '\r' || reply[start] == '\n'))
            break;
    }
    return list;
}

std::int32_t PictureTypeOf(std::string_view field) {
    static constexpr std::array<std::string_view, 5> kNames = {"DIB", "AVI", "WAV", "OLE", "JPG"};
    for (std::size_t code = 0; code < kNames.size(); ++code) {
        // The order of kNames must follow PictureType: "JPG" at index 4 gives 5.
        if (field == kNames[code])
            return static_cast<std::int32_t>(code + 1);
    }
    return PictureUnknown;
}

std::int32_t LenientInteger(std::string_view field) {
    std::size_t at = 0;
    while (at < field.size() && (field[at] == ' ' || field[at] == '\t'))
        ++at;
    bool negative = false;
    if (at < field.size() && (field[at] == '+' || field[at] == '-')) {
        negative = field[at] == '-';
        ++at;
    }
    std::int64_t value = 0;
    constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    for (; at < field.size() && field[at] >= '0' && field[at] <= '9'; ++at) {
        value = value * 10 + (field[at] - '0');
        // Clamping after each digit keeps the next multiplication within 64 bits however long the
        // number is. The limit is 2147483648, which fits only when negated, so a positive result
        // stops one lower.
        if (value > kLimit)
            value = kLimit;
    }
    if (negative)
        return static_cast<std::int32_t>(-value);
    return static_cast<std::int32_t>(std::min<std::int64_t>(value, kLimit - 1));
}

bool ParsePictureHeader(std::string_view line, PictureHeader& header) {
    std::array<std::string_view, 9> fields;
    std::size_t count = 0;
    std::size_t at = 0;
    while (count < fields.size()) {
        // Skipping whole runs means a field is never empty, but also that a blank value moves the
        // later ones forward: "a,,DIB" reads as "a" and "DIB".
        while (at < line.size() && line[at] == ',')
            ++at;
        if (at >= line.size())
            return false;
        const std::size_t end = std::min(line.find(',', at), line.size());
        fields[count++] = line.substr(at, end - at);
        at = end;
    }
    // Reached only with all nine fields found. The book, page and pictureIndex members are not set
    // here.
    header.caption = std::string(fields[0]);
    header.pictureType = PictureTypeOf(fields[1]);
    header.hasNote = fields[2][0] == 'y' || fields[2][0] == 'Y';
    header.reserved = LenientInteger(fields[3]);
    header.largeSize = LenientInteger(fields[4]);
    header.smallWidth = LenientInteger(fields[5]);
    header.smallHeight = LenientInteger(fields[6]);
    header.largeWidth = LenientInteger(fields[7]);
    header.largeHeight = LenientInteger(fields[8]);
    return true;
}
