/*
 * Turns Windows-1252 bytes into Qt text through the shared code page table, one QChar for each
 * byte, so positions agree.
 */
#include "Windows1252String.h"

#include "Windows1252.h"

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
