#pragma once

#include <QChar>
#include <QString>
#include <string>

// The reader's texts in and out of the code page. Page bytes are Windows-1252
// characters; bytes the code page leaves undefined map to the control
// character of the same number.
QChar Windows1252Character(unsigned char byte);
QString Windows1252String(const char* bytes, int length);
QString FromWindows1252(const std::string& bytes);

// The session's texts travel to the server as 8-bit Windows-1252. A
// character the code page has no byte for becomes "?", which the login
// check then refuses rather than sending some other name.
std::string ToWindows1252(const QString& text);
