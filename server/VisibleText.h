#pragma once

#include <string>
#include <string_view>

namespace ulklibrary {

// The text of a page as a reader sees it: tags stripped, text read as the
// reader's markup tokenizer reads it (whitespace runs collapsed, a "<" that
// starts no tag kept, a tag cut off by the end dropped, token text capped at
// 512 characters), blanks between runs as the run builder inserts them.
// Paragraph and line breaks become single blanks; no leading or trailing
// blank. Find and the index both read pages through this one function.
std::string VisibleText(std::string_view markup);

} // namespace ulklibrary
