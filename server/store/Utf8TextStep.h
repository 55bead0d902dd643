#pragma once

namespace ulklibrary {

class Database;

// The schema step that makes every stored text of a library UTF-8 (see
// Schema.cpp): book text, contents, the index, captions, highlights and
// notes were Windows-1252, each byte one character, and become the same
// characters in UTF-8 (windows1252::ToUtf8Exact, which loses nothing), so
// every character offset stored keeps its meaning. User names and password
// hashes were UTF-8 already. The index rows are moved over from
// index_rows_windows1252 (their key changes with the text) and the search
// text of every page is made again from its new visible text by SearchText.
void ConvertTextsToUtf8(Database& database);

} // namespace ulklibrary
