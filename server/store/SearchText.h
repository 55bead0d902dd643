#pragma once

#include "Database.h"

#include <string>
#include <string_view>

namespace ulklibrary {

// A page's search text as a library in dialect stores it, from the page's
// visible text (UTF-8): folded by FoldCase (server/books/IndexBuilder.h),
// the folding Find uses, so that the trigram index of either store holds
// every page Find matches whatever the index folds itself (SQLite's own
// folding lags behind Unicode); and without NULs for PostgreSQL, whose text
// cannot hold them.
std::string SearchText(SqlDialect dialect, std::string_view visible);

} // namespace ulklibrary
