#pragma once

#include <cstdint>
#include <string>

// A page of up to 40 pieces where reading markup can go wrong: paragraph and
// heading breaks, anchors, whitespace of every kind, NULs, text "<", high
// bytes and texts longer than a token holds. The same seed gives the same
// page.
std::string GeneratedMarkup(std::uint32_t seed);
