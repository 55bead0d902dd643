#include "Windows1252String.h"

#include "Windows1252.h"

namespace {

char ByteOf(QChar character) {
    const char16_t unicode = character.unicode();
    if (unicode < 0x80 || (unicode >= 0xA0 && unicode <= 0xFF)) {
        return static_cast<char>(unicode);
    }
    for (int byte = 0x80; byte <= 0x9F; ++byte) {
        if (windows1252::CodePoint(static_cast<unsigned char>(byte)) == unicode) {
            return static_cast<char>(byte);
        }
    }
    return '?';
}

} // namespace

QChar Windows1252Character(unsigned char byte) {
    return QChar(windows1252::CodePoint(byte));
}

QString Windows1252String(const char* bytes, int length) {
    QString text(length, Qt::Uninitialized);
    QChar* out = text.data();
    for (int i = 0; i < length; ++i)
        out[i] = Windows1252Character(static_cast<unsigned char>(bytes[i]));
    return text;
}

QString FromWindows1252(const std::string& bytes) {
    return Windows1252String(bytes.data(), static_cast<int>(bytes.size()));
}

std::string ToWindows1252(const QString& text) {
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(text.size()));
    for (QChar character : text) {
        bytes.push_back(ByteOf(character));
    }
    return bytes;
}
