#include "NoteText.h"

#include "text/Windows1252String.h"

namespace {

// The code page's characters 0x80..0x9F; the rest of the page is Latin-1.
char EncodeWindows1252(QChar character) {
    const char16_t code = character.unicode();
    if (code < 0x80 || (code >= 0xA0 && code <= 0xFF))
        return static_cast<char>(code);
    for (int byte = 0x80; byte <= 0x9F; ++byte) {
        if (Windows1252Character(static_cast<unsigned char>(byte)) == character)
            return static_cast<char>(byte);
    }
    return '?';
}

} // namespace

QString NoteTextFromBytes(const std::string& bytes) {
    QString text = Windows1252String(bytes.data(), static_cast<int>(bytes.size()));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

std::string NoteTextToBytes(const QString& text) {
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(text.size()) + 16);
    for (const QChar character : text) {
        if (character == QLatin1Char('\n'))
            bytes += "\r\n";
        else
            bytes += EncodeWindows1252(character);
    }
    return bytes;
}
