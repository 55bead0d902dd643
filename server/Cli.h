#pragma once

#include <string>
#include <vector>

namespace ulklibrary {

// The ulklibrary command line: init, user add|passwd|remove, import, books,
// remove-book, serve; --help for each. Returns the exit status; errors are
// written to stderr in plain words.
int RunCli(int argc, char** argv);
int RunCli(const std::vector<std::string>& arguments);

} // namespace ulklibrary
