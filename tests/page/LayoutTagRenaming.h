#pragma once

#include <string>
#include <string_view>

// The markup with every layout element's tag (BR, PRE, CODE, SUP, lists,
// tables, TARGET, opening or closing) renamed to a tag no reader knows:
// "<BR>" becomes "<XBR>", "</TD>" becomes "</XTD>". Only where the page
// tokenizer reads a tag: a "<br>" that it keeps as text stays as it is.
// That is how a reader from before the layout elements reads the page.
std::string RenameLayoutTags(std::string_view markup);

// Whether a token kind is one of the layout elements' (opening or closing).
bool IsLayoutTagKind(int kind);

// Runs the run builder over markup and over its renaming; empty when every
// run agrees in its text, carried blank, length, link and markup flags (see
// RUN_MARKUP_FLAGS), else a description of the first difference.
std::string CompareRunsWithRenamed(std::string_view markup);
