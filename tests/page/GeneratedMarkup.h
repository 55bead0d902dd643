#pragma once

#include <cstdint>
#include <string>

// A page of up to 40 pieces where reading markup can go wrong: paragraph and
// heading breaks, anchors, whitespace of every kind, NULs, text "<", high
// bytes and texts longer than a token holds. The same seed gives the same
// page.
std::string GeneratedMarkup(std::uint32_t seed);

// The same kind of page with the layout elements mixed in: their tags in
// both cases, with attributes, closed and unclosed, kept as text ("<<br>",
// "< br>") and cut off at the end.
std::string GeneratedLayoutMarkup(std::uint32_t seed);
