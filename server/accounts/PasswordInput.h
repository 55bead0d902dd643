#pragma once

#include <optional>
#include <string>

namespace ulklibrary {

// Reads a password: from the terminal without echo (the prompt goes to
// stderr), or one line from stdin when stdin is not a terminal. The line end
// is not part of it. Nothing when input ends first.
std::optional<std::string> ReadPassword(const std::string& prompt);

bool StdinIsTerminal();

} // namespace ulklibrary
