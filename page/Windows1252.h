#pragma once

#include <QChar>
#include <QString>

// Page bytes are Windows-1252 characters. Bytes the code page leaves
// undefined map to the control character of the same number.
QChar Windows1252Character(unsigned char byte);
QString Windows1252String(const char* bytes, int length);
