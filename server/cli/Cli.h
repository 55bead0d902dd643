#pragma once

#include <optional>
#include <string>
#include <vector>

namespace ulklibrary {

// The ulklibrary command line: init, user add|passwd|remove, import, books,
// remove-book, serve; --help for each. Returns the exit status; errors are
// written to stderr in plain words.
int RunCli(int argc, char** argv);
int RunCli(const std::vector<std::string>& arguments);

// Takes "--store VALUE" out of arguments, wherever it stands; null when it
// is not there. Throws std::invalid_argument when it has no value or comes
// twice.
std::optional<std::string> TakeStoreOption(std::vector<std::string>& arguments);

} // namespace ulklibrary
