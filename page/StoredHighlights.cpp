/*
 * Converts highlights between a list of records and the text exchanged with the server. Reading
 * stops at the end of the reply or at the record limit.
 */
#include "StoredHighlights.h"

#include "ReplyRecordReader.h"

#include <string_view>

namespace {

constexpr int kHighlightFields[] = {FieldInteger, FieldInteger, FieldString};

// A comma would add a fourth field, and a final "@" would run into the terminator, as "a@" in
// "a@@@".
bool CanTravel(std::string_view text) {
    return text.find_first_of(",\r\n") == std::string_view::npos &&
           (text.empty() || text.back() != '@');
}

} // namespace

std::vector<StoredHighlight> ReadHighlightReply(char* reply) {
    ReplyRecordReader reader;
    reader.Setup(kHighlightFields, 3, ',');
    std::vector<StoredHighlight> records;
    ReplyRecord record;
    char* cursor = reply;
    while (cursor != nullptr && records.size() < kMaxStoredHighlights) {
        if (reader.ReadRecord(cursor, record))
            records.push_back({record.Integer(0), record.Integer(1), record.String(2)});
    }
    return records;
}

std::string FormatHighlightUpload(const std::vector<StoredHighlight>& records) {
    std::string body;
    for (const StoredHighlight& record : records) {
        body += std::to_string(record.startOffset);
        body += ',';
        body += std::to_string(record.endOffset);
        body += ',';
        // The offsets are kept even when the text cannot travel: 3, 9 and "a,b" give "3,9,@@".
        if (CanTravel(record.text))
            body += record.text;
        body += "@@";
    }
    body += "\r\n";
    return body;
}
