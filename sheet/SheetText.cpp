/*
 * Converts library text between UTF-8 bytes and QString, by explicit length.
 */
#include "SheetText.h"

QString FromLibraryText(std::string_view bytes) {
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

std::string ToLibraryText(const QString& text) {
    return text.toStdString();
}
