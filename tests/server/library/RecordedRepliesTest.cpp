// The replies a reader that speaks today's protocol gets, kept byte for byte
// in tests/server/library/recorded/ (one file per request of
// RecordedRequests.cpp: the request, the status line, the header fields
// Content-Type, Content-Length, Allow and Retry-After, and the body with
// every byte outside printable ASCII as \xHH; a bitmap as its length and
// BLAKE2b-256 digest). Every change to the server must leave them as they
// are for such a reader. When a reply is meant to change, or a request is
// added, record them again over SQLite and review the diff:
//
//   ULK_RECORD_REPLIES=1 build/tests/server/server_library_tests
//       --gtest_filter='Stores/RecordedReplies.*/Sqlite'
//
// (one command line).
//
// The whole table runs as one test per store: its requests build on each
// other (notes and highlights written before they are read), and ctest runs
// every test in a process of its own, which would build the library again
// for each row.

#include "RecordedRequests.h"
#include "server/books/BookImport.h"
#include "server/http/RequestDecoder.h"
#include "tests/server/support/StoreParameter.h"
#include "tests/server/support/TestHttpClient.h"
#include "tests/server/support/TestLibrary.h"
#include "text/Utf8.h"
#include "text/Windows1252.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sodium.h>
#include <sstream>

namespace ulklibrary {
namespace {

using test::RecordedRequest;
using test::StoreKind;

const std::filesystem::path kRecordings = ULK_RECORDED_REPLIES;

bool Recording() {
    const char* value = std::getenv("ULK_RECORD_REPLIES");
    return value && std::string_view(value) == "1";
}

// The recorded library: the sample book, then the EPUB, and two users. The
// clock stands still, so the login back-off's Retry-After is always the same.
class RecordedLibrary {
public:
    explicit RecordedLibrary(StoreKind kind)
        : location_(test::NewStoreLocation(kind, folder_.Path())) {
        LibraryStore::Create(location_);
        store_ = std::make_unique<LibraryStore>(location_);
        ImportReport report;
        carrow_ = store_->AddBook(ReadBook(
            std::filesystem::path(ULK_SAMPLE_BOOK) / "books/carrow-head", nullptr, report));
        const std::filesystem::path epub = folder_.Path() / "fixture.epub";
        test::WriteRecordedEpub(epub);
        epub_ = store_->AddBook(ReadBook(epub, nullptr, report));
        store_->AddUser("alice", HashPassword("alice secret"));
        store_->AddUser("bob", HashPassword("bob secret"));
        Accounts::Options accounts;
        accounts.now = [] {
            return std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
        };
        accounts_ = std::make_unique<Accounts>(*store_, accounts);
        service_ = std::make_unique<LibraryService>(*store_, *accounts_);
        server_ = std::make_unique<HttpServer>(*service_, test::LoopbackServerOptions());
        server_->Start();
    }
    ~RecordedLibrary() { server_->Stop(); }

    unsigned short Port() const { return server_->Port(); }

    std::string Target(std::string target) const {
        Replace(target, "{CARROW}", std::to_string(carrow_));
        Replace(target, "{EPUB}", std::to_string(epub_));
        Replace(target, "{ALICE}", "UserName=alice&Password=alice+secret");
        Replace(target, "{BOB}", "UserName=bob&Password=bob+secret");
        return target;
    }

private:
    static void Replace(std::string& text, const std::string& from, const std::string& to) {
        for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at))
            text.replace(at, from.size(), to);
    }

    test::TemporaryFolder folder_;
    StoreLocation location_;
    std::unique_ptr<LibraryStore> store_;
    std::unique_ptr<Accounts> accounts_;
    std::unique_ptr<LibraryService> service_;
    std::unique_ptr<HttpServer> server_;
    int carrow_ = 0;
    int epub_ = 0;
};

// Bytes as they read in a text file: printable ASCII as it is, a backslash
// doubled, a line feed as \n followed by a real line break, the rest \xHH.
std::string Escaped(std::string_view bytes) {
    std::string out;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n\n";
        } else if (byte >= 0x20 && byte <= 0x7E) {
            out += c;
        } else {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            out += escaped;
        }
    }
    return out;
}

std::string Blake2bHex(std::string_view bytes) {
    std::array<unsigned char, 32> digest{};
    crypto_generichash(digest.data(), digest.size(),
                       reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), nullptr,
                       0);
    std::string hex;
    for (const unsigned char byte : digest) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x", byte);
        hex += pair;
    }
    return hex;
}

// The request as a reader on its own connection sends it; the connection
// closes after the reply.
std::string RequestBytes(const RecordedRequest& request, const std::string& target,
                         bool asksUtf8 = false) {
    std::string bytes =
        request.method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: ULKReader\r\n";
    if (asksUtf8)
        bytes += "Accept-Charset: utf-8\r\n";
    if (request.xText)
        bytes += "X-Text: " + *request.xText + "\r\n";
    const std::string body = request.method == "POST" ? "\r\nNote Data\r\n" : "";
    if (!body.empty())
        bytes += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    return bytes + "Connection: close\r\n\r\n" + body;
}

// What is kept of a reply: the header fields that are part of the protocol,
// none that tells the time or the connection's fate.
std::string Record(const RecordedRequest& request, const std::string& target,
                   const std::string& answer) {
    std::ostringstream out;
    out << "# " << request.method << " " << Escaped(target) << "\n";
    if (request.xText)
        out << "# X-Text: " << Escaped(*request.xText) << "\n";
    const std::size_t headEnd = answer.find("\r\n\r\n");
    if (headEnd == std::string::npos)
        return out.str() + "no complete reply head: " + Escaped(answer) + "\n";
    std::istringstream head(answer.substr(0, headEnd + 2));
    bool bitmap = false;
    std::string line;
    std::getline(head, line, '\n');
    out << Escaped(line.substr(0, line.size() - 1)) << "\n";
    while (std::getline(head, line, '\n')) {
        line.pop_back(); // the CR
        for (const char* kept : {"Content-Type:", "Content-Length:", "Allow:", "Retry-After:"})
            if (line.rfind(kept, 0) == 0)
                out << Escaped(line) << "\n";
        bitmap = bitmap || line == "Content-Type: image/bmp";
    }
    const std::string_view body = std::string_view(answer).substr(headEnd + 4);
    out << "\n";
    if (bitmap)
        out << "bitmap of " << body.size() << " bytes, BLAKE2b-256 " << Blake2bHex(body) << "\n";
    else
        out << Escaped(body) << "\n";
    return out.str();
}

std::filesystem::path RecordingOf(const RecordedRequest& request) {
    return kRecordings / (request.name + ".txt");
}

std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class RecordedReplies : public testing::TestWithParam<StoreKind> {
protected:
    void SetUp() override {
        if (const std::string reason = test::StoreSkipReason(GetParam()); !reason.empty())
            GTEST_SKIP() << reason;
        ASSERT_GE(sodium_init(), 0);
    }
};

INSTANTIATE_TEST_SUITE_P(Stores, RecordedReplies, test::BothStores(), test::StoreParamName);

TEST_P(RecordedReplies, AreTheRepliesOfTodaysProtocol) {
    const bool recording = Recording() && GetParam() == StoreKind::Sqlite;
    if (recording) {
        std::filesystem::remove_all(kRecordings);
        std::filesystem::create_directories(kRecordings);
    }
    RecordedLibrary library(GetParam());
    for (const RecordedRequest& request : test::RecordedRequests()) {
        SCOPED_TRACE(request.name);
        const std::string target = library.Target(request.target);
        const std::string record =
            Record(request, target, test::SendRaw(library.Port(), RequestBytes(request, target)));
        if (recording) {
            std::ofstream(RecordingOf(request), std::ios::binary) << record;
            continue;
        }
        if (!std::filesystem::exists(RecordingOf(request))) {
            ADD_FAILURE() << RecordingOf(request)
                          << " is missing; record with ULK_RECORD_REPLIES=1";
            continue;
        }
        EXPECT_EQ(record, ReadFile(RecordingOf(request)));
    }
}

// A recorded request as a client that asks for UTF-8 sends it: the same
// text in UTF-8, percent-encoded (a value that does not decode is sent as
// it was, to be refused as it was).
RecordedRequest InUtf8(RecordedRequest request) {
    const std::size_t query = request.target.find('?', request.target.find('?') + 1);
    if (query != std::string::npos) {
        std::string target = request.target.substr(0, query + 1);
        std::string_view rest = std::string_view(request.target).substr(query + 1);
        for (bool first = true; !rest.empty(); first = false) {
            const std::size_t ampersand = rest.find('&');
            const std::string_view pair = rest.substr(0, ampersand);
            rest = ampersand == std::string_view::npos ? "" : rest.substr(ampersand + 1);
            const std::size_t equals = pair.find('=');
            const std::string_view name = pair.substr(0, equals);
            const std::optional<std::string> value = equals == std::string_view::npos
                                                         ? std::nullopt
                                                         : FormDecode(pair.substr(equals + 1));
            target += first ? "" : "&";
            if (value && (name == "UserName" || name == "Password" || name == "Text"))
                target +=
                    std::string(name) + "=" + test::FormEncode(windows1252::ToUtf8Exact(*value));
            else
                target += pair;
        }
        request.target = target;
    }
    if (request.xText)
        if (const std::optional<std::string> text = DecodeXText(*request.xText))
            request.xText = test::XTextHeader(windows1252::ToUtf8Exact(*text));
    return request;
}

// A UTF-8 reply as the recording of the code page's would read: checked to
// be labelled utf-8 with Vary, to hold only characters the code page has
// (so that it is exactly the recorded bytes, each as its character), then
// written back in the code page with today's head.
std::string AsCodePageReply(const std::string& answer) {
    const std::size_t headEnd = answer.find("\r\n\r\n");
    if (headEnd == std::string::npos)
        return answer;
    std::string head = answer.substr(0, headEnd + 2);
    const std::string body = answer.substr(headEnd + 4);
    const std::string utf8Label =
        "Content-Type: text/plain; charset=utf-8\r\nVary: Accept-Charset\r\n";
    const std::size_t label = head.find(utf8Label);
    if (label == std::string::npos) {
        EXPECT_EQ(head.find("Vary:"), std::string::npos) << "Vary on a reply that is not text";
        EXPECT_NE(head.find("Content-Type: image/bmp\r\n"), std::string::npos) << head;
        return answer;
    }
    EXPECT_TRUE(utf8::IsValid(body));
    const std::string codePage = windows1252::FromUtf8Exact(body);
    EXPECT_EQ(windows1252::ToUtf8Exact(codePage), body) << "a character the code page lacks";
    head.replace(label, utf8Label.size(), "Content-Type: text/plain; charset=windows-1252\r\n");
    const std::size_t length = head.find("Content-Length: ");
    if (length != std::string::npos) {
        const std::size_t end = head.find("\r\n", length);
        head.replace(length, end - length, "Content-Length: " + std::to_string(codePage.size()));
    }
    return head + "\r\n" + codePage;
}

// The same requests from a client that asks for UTF-8 get the same replies
// in UTF-8.
TEST_P(RecordedReplies, AreTheSameInUtf8WhenAsked) {
    RecordedLibrary library(GetParam());
    for (const RecordedRequest& request : test::RecordedRequests()) {
        SCOPED_TRACE(request.name);
        const RecordedRequest utf8 = InUtf8(request);
        const std::string answer =
            test::SendRaw(library.Port(), RequestBytes(utf8, library.Target(utf8.target), true));
        EXPECT_EQ(Record(request, library.Target(request.target), AsCodePageReply(answer)),
                  ReadFile(RecordingOf(request)));
    }
}

} // namespace
} // namespace ulklibrary
