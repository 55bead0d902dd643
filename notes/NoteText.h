#pragma once

#include <QString>
#include <string>

// Notes travel and are stored as Windows-1252 bytes with CR LF line breaks,
// the form an edit control holds; the pane edits them as Qt text.
QString NoteTextFromBytes(const std::string& bytes);
// A character the code page cannot hold becomes '?'.
std::string NoteTextToBytes(const QString& text);
