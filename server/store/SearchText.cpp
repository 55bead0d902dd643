/*
 * Folds a page's text for storage; for PostgreSQL each NUL becomes a space, which keeps the folded
 * length.
 */
#include "SearchText.h"

#include "server/books/IndexBuilder.h"

#include <algorithm>

namespace ulklibrary {

std::string SearchText(SqlDialect dialect, std::string_view visible) {
    std::string folded = FoldCase(visible);
    if (dialect == SqlDialect::Postgres)
        std::replace(folded.begin(), folded.end(), '\0', ' ');
    return folded;
}

} // namespace ulklibrary
