/*
 * Converts notes between UTF-8 bytes with CR LF line breaks and Qt text with bare line feeds.
 */
#include "NoteText.h"

QString NoteTextFromBytes(const std::string& bytes) {
    QString text = QString::fromStdString(bytes);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

std::string NoteTextToBytes(const QString& text) {
    QString withBreaks = text;
    withBreaks.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return withBreaks.toStdString();
}
