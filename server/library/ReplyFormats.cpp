/*
 * Builds the text bodies of replies from records already loaded, and turns an uploaded highlight
 * list into the form that is stored. The functions share no state and work only on their
 * arguments. Highlights make a round trip: the upload is split, checked and rewritten by
 * NormalizeHighlightUpload, and HighlightReply later sends the stored text back with a closing CR
 * LF.
 */
#include "ReplyFormats.h"

#include "server/common/DecimalInteger.h"
#include "server/common/Limits.h"

namespace ulklibrary {

namespace {

// Splits text at the record terminators "@@" and CR LF.
std::vector<std::string_view> SplitRecords(std::string_view text) {
    // The views point into the caller's text, which must outlive them. "1,2,a@@" followed by CR LF
    // gives "1,2,a" and two empty records, so callers must expect empty ones.
    std::vector<std::string_view> records;
    std::size_t start = 0;
    std::size_t i = 0;
    // Written as i + 1 because size() - 1 would wrap around for an empty text.
    while (i + 1 < text.size()) {
        if ((text[i] == '@' && text[i + 1] == '@') || (text[i] == '\r' && text[i + 1] == '\n')) {
            records.push_back(text.substr(start, i - start));
            // Both characters are consumed, so in "a@@@" the third "@" starts the next record.
            i += 2;
            start = i;
        } else {
            ++i;
        }
    }
    records.push_back(text.substr(start));
    return records;
}

} // namespace

// Each character is replaced one for one, so the length stays the same and a CR LF becomes two
// blanks.
std::string SingleLineField(std::string_view text) {
    std::string field(text);
    for (char& c : field)
        if (c == '\t' || c == '\r' || c == '\n' || c == '\0')
            c = ' ';
    return field;
}

std::string ContentsReply(const std::vector<ContentsEntry>& contents) {
    std::string reply;
    for (const ContentsEntry& entry : contents) {
        reply += std::to_string(entry.id);
        reply += '\t';
        reply += std::to_string(entry.parentId);
        reply += '\t';
        reply += SingleLineField(entry.title);
        reply += '\t';
        reply += std::to_string(entry.page);
        reply += '\n';
    }
    return reply.empty() ? std::string(kNoRecords) : reply;
}

std::string IndexReply(const std::vector<IndexRow>& rows) {
    std::string reply;
    for (const IndexRow& row : rows) {
        reply += SingleLineField(row.word);
        reply += '\t';
        reply += std::to_string(row.page);
        reply += '\t';
        reply += SingleLineField(row.chapter);
        reply += '\t';
        reply += SingleLineField(row.context);
        reply += '\n';
    }
    return reply;
}

std::string PictureHeaderLine(const PictureRecord& picture, std::size_t largeSize, bool hasNote) {
    std::string line;
    line += picture.caption;
    line += ',';
    line += picture.type;
    line += hasNote ? ",y,0," : ",n,0,";
    line += std::to_string(largeSize);
    for (const int value :
         {picture.smallWidth, picture.smallHeight, picture.largeWidth, picture.largeHeight}) {
        line += ',';
        line += std::to_string(value);
    }
    line += "\r\n";
    return line;
}

std::optional<std::string> NormalizeHighlightUpload(std::string_view upload) {
    std::string stored;
    std::size_t count = 0;
    for (const std::string_view record : SplitRecords(upload)) {
        if (record.empty())
            continue;
        const std::size_t firstComma = record.find(',');
        if (firstComma == std::string_view::npos)
            return std::nullopt;
        const std::size_t secondComma = record.find(',', firstComma + 1);
        if (secondComma == std::string_view::npos)
            return std::nullopt;
        // "3,7," is accepted with an empty text: substr may start exactly at the end of the
        // record.
        const std::string_view text = record.substr(secondComma + 1);
        // The length 4 is explicit because the NUL would otherwise end the set early. A comma here
        // means a fourth field; a lone CR or LF gets this far because only the pair splits
        // records.
        if (text.find_first_of(std::string_view(",\r\n\0", 4)) != std::string_view::npos)
            return std::nullopt;
        // Stored as "a@" plus "@@", such a text would be split after "a", leaving a stray "@" for
        // the next record.
        if (!text.empty() && text.back() == '@')
            return std::nullopt;
        const std::optional<int> start = ParseInteger(record.substr(0, firstComma));
        const std::optional<int> end =
            ParseInteger(record.substr(firstComma + 1, secondComma - firstComma - 1));
        if (!start || !end || *start < 0 || *end < *start)
            return std::nullopt;
        // Empty records were skipped above and don't count towards the cap.
        if (++count > limits::kMaxHighlightRecords)
            return std::nullopt;
        // The offsets are written from the parsed numbers, not copied from the upload.
        stored += std::to_string(*start);
        stored += ',';
        stored += std::to_string(*end);
        stored += ',';
        stored += text;
        stored += "@@";
    }
    return stored;
}

std::string HighlightReply(std::string_view storedRecords) {
    std::string reply(storedRecords);
    // With nothing stored, this leaves just the CR LF that stands for no records.
    reply += kNoRecords;
    return reply;
}

std::string HomePageMarkup(const std::vector<BookSummary>& books) {
    // Markup has no escapes, so angle brackets in a title would start a tag.
    const auto plain = [](std::string_view text) {
        std::string cleaned = SingleLineField(text);
        for (char& c : cleaned)
            if (c == '<' || c == '>')
                c = ' ';
        return cleaned;
    };
    std::string markup = "<H1>Library</H1>\r\n";
    if (books.empty()) {
        markup += "<P>This library holds no books yet.</P>\r\n";
        return markup;
    }
    markup += "<P>Books in this library:</P>\r\n";
    for (const BookSummary& book : books) {
        markup +=
            "<P><A href=page0.book" + std::to_string(book.id) + ">" + plain(book.title) + "</A>";
        if (!book.author.empty())
            markup += ", <I>" + plain(book.author) + "</I>";
        markup += "</P>\r\n";
    }
    return markup;
}

} // namespace ulklibrary
