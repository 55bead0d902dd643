/*
 * Turns page bytes into Qt text one for one, so a character offset in the bytes is the same offset
 * in the string.
 */
#include "Windows1252.h"

#include <array>

namespace {

// 0x80..0x9F differ from Latin-1; every other byte is the code point of the
// same number.
constexpr std::array<char16_t, 32> HighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

} // namespace

QChar Windows1252Character(unsigned char byte) {
    // 0x80 reads entry 0 (0x20AC) and 0x9F entry 31 (0x0178); 0xE9 stays 0x00E9.
    if (byte >= 0x80 && byte <= 0x9F)
        return QChar(HighControls[byte - 0x80]);
    return QChar(static_cast<char16_t>(byte));
}

QString Windows1252String(const char* bytes, int length) {
    // The loop fills every character, so nothing uninitialized is returned.
    QString text(length, Qt::Uninitialized);
    QChar* out = text.data();
    for (int i = 0; i < length; ++i)
        out[i] = Windows1252Character(static_cast<unsigned char>(bytes[i]));
    return text;
}
