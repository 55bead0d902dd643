#pragma once

#include <QString>
#include <string>

// Notes travel and are stored as UTF-8 with CR LF line breaks, the form an
// edit control holds; the pane edits them as Qt text. The request layer
// sends them in the library's charset and delivers them as UTF-8.
QString NoteTextFromBytes(const std::string& bytes);
std::string NoteTextToBytes(const QString& text);
