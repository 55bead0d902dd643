#pragma once

#include <optional>
#include <string_view>

namespace ulklibrary {

// Decimal integer, optional leading "-", within the range of int; nothing else.
// Page numbers, offsets and ids from requests, files and the command line.
std::optional<int> ParseInteger(std::string_view text);

} // namespace ulklibrary
