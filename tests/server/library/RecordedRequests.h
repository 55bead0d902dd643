#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// The requests whose replies are kept in tests/server/library/recorded/,
// over a library of the sample book and a small EPUB of Western European
// text. Targets name the books as {CARROW} and {EPUB}, and the users'
// credentials as {ALICE} and {BOB}. They run in this order: writes come
// before the reads that show them.
namespace ulklibrary::test {

struct RecordedRequest {
    std::string name; // also the recording's file name
    std::string method;
    std::string target;
    std::optional<std::string> xText; // the header value, as sent
};

const std::vector<RecordedRequest>& RecordedRequests();

// The EPUB of the recorded library: Latin-1 letters, typographic quotes,
// dashes, an ellipsis and the euro sign, a character Windows-1252 lacks,
// two chapters, a section and a picture.
void WriteRecordedEpub(const std::filesystem::path& file);

} // namespace ulklibrary::test
