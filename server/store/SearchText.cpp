#include "SearchText.h"

#include "text/Windows1252.h"

#include <algorithm>

namespace ulklibrary {

std::string SearchText(SqlDialect dialect, std::string_view visible) {
    if (dialect == SqlDialect::Sqlite)
        return windows1252::ToUtf8(visible);
    std::string folded = windows1252::FoldCase(visible);
    std::replace(folded.begin(), folded.end(), '\0', ' ');
    return windows1252::ToUtf8(folded);
}

} // namespace ulklibrary
