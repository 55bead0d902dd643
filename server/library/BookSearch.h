#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ulklibrary {

class LibraryStore;

// The ranges of a Find request.
enum class FindRange { EntireBook, CurrentPage, Notes, CurrentChapter };

struct FindQuery {
    int book = 0;
    int page = 0; // the page the reader shows; the search starts after it
    std::string_view text;
    FindRange range = FindRange::EntireBook;
    bool matchCase = false;
    bool wholeWord = false;
};

// The first page after query.page, within the range and wrapping round to
// the range's start (so query.page itself comes last), whose visible text
// holds the text; nothing when none does. The Notes range finds nothing: the
// request names no user, so no one's notes may be searched.
//
// candidates, when given, answers for the store's CandidatePages (the same
// book and text, in the form the store takes), so that a caller may keep its
// answers.
//
// A text with an IndexedPart reads only the pages the trigram index names
// for that part (see UsesTrigramIndex); any other may read every page.
using CandidateLookup = std::function<std::vector<int>(int book, const std::string& text)>;
std::optional<int> FindNextPage(LibraryStore& store, const FindQuery& query,
                                const CandidateLookup& candidates = {});

// The trigram index finds three characters (code points, not bytes) or more.
inline constexpr std::size_t kMinIndexedCharacters = 3;

// What the store's trigram index is asked for a folded text: the text, when
// it has kMinIndexedCharacters or more; else empty. (The search text of
// every page, old libraries' too, is made by SearchText, so the whole text
// can be asked.)
std::string IndexedPart(std::string_view folded);

// Whether FindNextPage narrows a search for the typed text (as the request
// carries it) by the trigram index, so that it reads only candidate pages.
bool UsesTrigramIndex(std::string_view typed);

} // namespace ulklibrary
