#include "SheetText.h"

#include "text/Windows1252String.h"

#include <QHash>

QString FromLibraryText(std::string_view bytes) {
    return Windows1252String(bytes.data(), static_cast<int>(bytes.size()));
}

std::string ToLibraryText(const QString& text) {
    // The reverse of the page's code table, made once.
    static const QHash<char16_t, char> bytesOfCharacters = [] {
        QHash<char16_t, char> table;
        for (int byte = 0; byte < 256; ++byte) {
            table.insert(Windows1252Character(static_cast<unsigned char>(byte)).unicode(),
                         static_cast<char>(byte));
        }
        return table;
    }();
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(text.size()));
    for (const QChar character : text) {
        bytes += bytesOfCharacters.value(character.unicode(), '?');
    }
    return bytes;
}
