#pragma once

#include <QChar>
#include <QString>

// Windows-1252 bytes as Qt characters, for what still holds page bytes of
// the code page; bytes the code page leaves undefined map to the control
// character of the same number. Every other text of the reader is UTF-8.
QChar Windows1252Character(unsigned char byte);
QString Windows1252String(const char* bytes, int length);
