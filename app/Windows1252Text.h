#pragma once

#include <QString>
#include <string>

// The session's texts travel to the server as 8-bit Windows-1252. A
// character the code page has no byte for becomes "?", which the login
// check then refuses rather than sending some other name.
std::string ToWindows1252(const QString& text);
QString FromWindows1252(const std::string& bytes);
