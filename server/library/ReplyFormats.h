#pragma once

#include "server/books/BookModel.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The text replies of the protocol, byte for byte. An empty body counts as a
// failure in the reader, so a reply that holds no record is exactly CR LF.
namespace ulklibrary {

inline constexpr std::string_view kNoRecords = "\r\n";

// "id TAB parentId TAB title TAB page LF" per entry.
std::string ContentsReply(const std::vector<ContentsEntry>& contents);

// "word TAB page TAB chapter TAB context LF" per row.
std::string IndexReply(const std::vector<IndexRow>& rows);

// "caption,type,y|n,0,largeSize,smallWidth,smallHeight,largeWidth,largeHeight CR LF";
// largeSize is the byte size of the large bitmap file.
std::string PictureHeaderLine(const PictureRecord& picture, std::size_t largeSize, bool hasNote);

// The stored form of a page's highlights ("start,end,text@@" per record,
// nothing after the last) from an upload, or nothing when the upload is
// malformed: a record without exactly three fields, offsets that are not
// numbers with 0 <= start <= end, a text with NUL, CR or LF or ending in
// "@", or more than the record cap. Empty records (the final CR LF) are
// skipped.
std::optional<std::string> NormalizeHighlightUpload(std::string_view upload);

// The reply for stored highlights: the records, then CR LF.
std::string HighlightReply(std::string_view storedRecords);

// The library's home page (book 0, page 0): a link to the title page of
// every book held.
std::string HomePageMarkup(const std::vector<BookSummary>& books);

// A text fit for one field of a line-based reply: TAB, CR, LF and NUL become
// blanks.
std::string SingleLineField(std::string_view text);

} // namespace ulklibrary
