// Feeds arbitrary bytes to the request path of the server: the HTTP parser
// with the server's limits, then the decoder, then, for the commands that
// carry no password (a password check per input would make fuzzing crawl),
// the command handlers over a small library. A 500 answer is a fault too.
#include "server/accounts/Accounts.h"
#include "server/books/BookFolderReader.h"
#include "server/books/VisibleText.h"
#include "server/http/AcceptCharset.h"
#include "server/http/HttpRequestParser.h"
#include "server/http/RequestDecoder.h"
#include "server/library/LibraryService.h"
#include "server/library/ReplyFormats.h"
#include "server/library/TextSearch.h"
#include "server/store/LibraryStore.h"
#include "text/Utf8.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

struct FuzzLibrary {
    FuzzLibrary() {
        folder = std::filesystem::temp_directory_path() /
                 ("ulklibrary-fuzz-" + std::to_string(getpid()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        const std::filesystem::path database = folder / "library.db";
        ulklibrary::LibraryStore::Create(database);
        store = std::make_unique<ulklibrary::LibraryStore>(database);
        std::vector<std::string> notes;
        store->AddBook(ulklibrary::ReadBookFolder(
            std::filesystem::path(ULK_SERVER_FIXTURES) / "small-book", notes));
        accounts = std::make_unique<ulklibrary::Accounts>(*store);
        service = std::make_unique<ulklibrary::LibraryService>(*store, *accounts);
    }

    ~FuzzLibrary() {
        service.reset();
        accounts.reset();
        store.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    std::filesystem::path folder;
    std::unique_ptr<ulklibrary::LibraryStore> store;
    std::unique_ptr<ulklibrary::Accounts> accounts;
    std::unique_ptr<ulklibrary::LibraryService> service;
};

bool CarriesCredentials(const ulklibrary::Request& request) {
    return request.Argument("UserName") || request.Argument("Password") ||
           ulklibrary::IsPostCommand(request.command) ||
           request.command == ulklibrary::Command::GetNote ||
           request.command == ulklibrary::Command::DeleteNote ||
           request.command == ulklibrary::Command::GetHighlightedText ||
           request.command == ulklibrary::Command::GetPictureHeaders ||
           request.command == ulklibrary::Command::Connect;
}

// The fuzzer's inputs are short, but fields of 64 KiB and more are where
// parsers have broken: the first byte picks a length up to 128 KiB, and the
// rest of the input, repeated to that length, becomes an X-Text value, a
// field name and a chunked trailer field.
std::vector<std::string> Stretched(std::string_view bytes) {
    if (bytes.size() < 2)
        return {};
    const std::size_t length = (static_cast<unsigned char>(bytes[0]) + 1) * 512;
    const std::string_view pattern = bytes.substr(1);
    std::string filler;
    filler.reserve(length);
    while (filler.size() < length)
        filler.append(pattern.substr(0, length - filler.size()));
    const std::string post = "POST /ULKLibrary.dll?AddNote?Book=1&Page=1&Index=1 HTTP/1.1\r\n";
    return {post + "X-Text: " + filler + "\r\nContent-Length: 13\r\n\r\n\r\nNote Data\r\n",
            post + filler + ": x\r\n\r\n",
            post + "Transfer-Encoding: chunked\r\n\r\n1\r\nx\r\n0\r\nT: " + filler + "\r\n\r\n"};
}

void ParseAndDecode(std::string_view bytes, FuzzLibrary& library) {
    const ulklibrary::ParsedHttpRequest parsed = ulklibrary::ParseHttpRequest(bytes);
    if (parsed.outcome == ulklibrary::ParsedHttpRequest::Outcome::Complete) {
        const std::string_view xText =
            parsed.parts.xText ? std::string_view(*parsed.parts.xText) : std::string_view();
        const ulklibrary::DecodeResult decoded = ulklibrary::DecodeRequest(
            parsed.parts.method, parsed.parts.target, parsed.parts.xText ? &xText : nullptr,
            parsed.parts.acceptsUtf8 ? ulklibrary::ClientCharset::Utf8
                                     : ulklibrary::ClientCharset::Windows1252);
        if (decoded.status == ulklibrary::DecodeStatus::Ok) {
            // Past the decoder every text is UTF-8, whatever the client sent.
            for (const char* name : {"UserName", "Password", "Text"})
                if (const std::string* value = decoded.request.Argument(name);
                    value && !utf8::IsValid(*value))
                    std::abort();
            if (decoded.request.text && !utf8::IsValid(*decoded.request.text))
                std::abort();
            if (decoded.request.text)
                (void)ulklibrary::NormalizeHighlightUpload(*decoded.request.text);
            if (!CarriesCredentials(decoded.request) &&
                library.service->Handle(decoded.request, "fuzz").status == 500)
                std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static FuzzLibrary library;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    ParseAndDecode(bytes, library);
    for (const std::string& stretched : Stretched(bytes))
        ParseAndDecode(stretched, library);
    // The same bytes as the values the decoder hands on.
    (void)ulklibrary::DecodeXText(bytes);
    (void)ulklibrary::AcceptsUtf8(bytes);
    (void)ulklibrary::FormDecode(bytes);
    (void)ulklibrary::NormalizeHighlightUpload(bytes);
    (void)ulklibrary::VisibleText(bytes);
    (void)ulklibrary::ContainsText(bytes, bytes.substr(0, size / 3), false, true);
    return 0;
}
