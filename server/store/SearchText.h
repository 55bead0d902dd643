#pragma once

#include "Database.h"

#include <string>
#include <string_view>

namespace ulklibrary {

// A page's search text as a library in dialect stores it, from the page's
// visible text (Windows-1252): UTF-8 for SQLite's trigram index, which folds
// case itself; folded to one case already for PostgreSQL's, and without NULs,
// which its text cannot hold.
std::string SearchText(SqlDialect dialect, std::string_view visible);

} // namespace ulklibrary
