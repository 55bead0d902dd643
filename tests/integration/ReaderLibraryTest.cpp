// The reader's request layer against the real library server, started as
// its own process on a loopback port with the sample book: proves that both
// sides speak the same wire formats (escaping, X-Text, replies, bitmaps).

#include "SampleLibrary.h"
#include "net/BitmapReply.h"
#include "net/LibraryUrls.h"
#include "net/ServerRequest.h"
#include "net/ServerRequestLayer.h"
#include "session/SessionState.h"

#include <QCoreApplication>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

const std::string kUser = SampleLibrary::kUser;
const std::string kSentPassword = SampleLibrary::kSentPassword;

// One library for the whole suite: made with the command line, then served.
class ReaderLibrary : public ::testing::Test {
protected:
    static void SetUpTestSuite() { library_ = new SampleLibrary(); }

    static void TearDownTestSuite() {
        delete library_;
        library_ = nullptr;
    }

    void SetUp() override {
        ASSERT_EQ(library_->Error(), "");
        SessionState& session = Session();
        session.serverHost = library_->HostAndPort();
        session.userName = kUser;
        session.password = kSentPassword;
        ASSERT_EQ(ConnectToServer(), 0);
        // As the reader does: the Connect reply tells the request layer the
        // library's charset, in which it then sends every text.
        ASSERT_EQ(GetNone(FormatConnectUrl(kUser, kSentPassword)), RequestOk);
    }

    void TearDown() override { DisconnectFromServer(); }

    // Runs a GET reading text; the reply, or empty with the result set.
    static std::string GetText(const std::string& url, int* result = nullptr) {
        ServerRequest request;
        request.url = url;
        request.bodyKind = BodyText;
        const int code = SendServerRequest(&request);
        if (result != nullptr) {
            *result = code;
        }
        auto text = request.TakeTextBody();
        return code == RequestOk && text ? std::string(text.get()) : std::string();
    }

    static int Post(const std::string& url, const std::string& text) {
        ServerRequest request;
        request.url = url;
        request.SetPostText(text.c_str(), static_cast<std::int32_t>(text.size()));
        return SendServerRequest(&request);
    }

    static int GetNone(const std::string& url) {
        ServerRequest request;
        request.url = url;
        return SendServerRequest(&request);
    }

    static inline SampleLibrary* library_ = nullptr;
};

} // namespace

TEST_F(ReaderLibrary, ConnectAcceptsTheUserAndRefusesAWrongPassword) {
    EXPECT_EQ(GetNone(FormatConnectUrl(kUser, kSentPassword)), RequestOk);
    EXPECT_EQ(GetNone(FormatConnectUrl(kUser, "open+sesam")), RequestNotFound);
    EXPECT_EQ(GetNone(FormatConnectUrl("nobody", kSentPassword)), RequestNotFound);
}

TEST_F(ReaderLibrary, HomePageLinksTheBookAndPagesArriveAsMarkup) {
    const std::string home = GetText(FormatGetPageUrl(0, 0));
    EXPECT_NE(home.find("href=page0.book1"), std::string::npos) << home;
    const std::string page = GetText(FormatGetPageUrl(1, 7));
    EXPECT_NE(page.find("<H2>The lantern and its lens</H2>"), std::string::npos);
    int result = 0;
    GetText(FormatGetPageUrl(1, 10000), &result);
    EXPECT_EQ(result, RequestNotFound);
}

TEST_F(ReaderLibrary, HighlightsRoundTripThroughTheXTextHeader) {
    const std::string upload = "12,40,@@57,60,@@\r\n";
    ASSERT_EQ(Post(FormatSetHighlightedTextUrl(kUser, kSentPassword, 1, 3), upload), RequestOk);
    const std::string stored = GetText(FormatGetHighlightedTextUrl(kUser, kSentPassword, 1, 3));
    EXPECT_NE(stored.find("12,40,"), std::string::npos) << stored;
    EXPECT_NE(stored.find("57,60,"), std::string::npos) << stored;
}

// A note may hold anything a user types: line breaks, blanks at the end,
// the characters that are special in URLs and headers, accented letters
// (UTF-8, as the reader holds every text).
TEST_F(ReaderLibrary, NoteTextComesBackByteForByte) {
    const std::string note = "First line: 100% sure & why?\r\nSecond + line \xC3\xA9t\xC3\xA9  ";
    const auto add = FormatAddNoteUrl(kUser, kSentPassword, 1, 7, 2);
    const auto get = FormatGetNoteUrl(kUser, kSentPassword, 1, 7, 2);
    ASSERT_EQ(Post(add, note), RequestOk);
    EXPECT_EQ(GetText(get), note);
    ASSERT_EQ(Post(FormatReplaceNoteUrl(kUser, kSentPassword, 1, 7, 2), "short"), RequestOk);
    EXPECT_EQ(GetText(get), "short");
    ASSERT_EQ(GetNone(FormatDeleteNoteUrl(kUser, kSentPassword, 1, 7, 2)), RequestOk);
    int result = 0;
    GetText(get, &result);
    EXPECT_EQ(result, RequestNotFound);
}

// Prose of exactly this many bytes of UTF-8, as the library, which reads
// UTF-8 when asked, receives and caps it: words, blanks, line breaks and an
// accented letter, each of which the X-Text header escapes.
std::string Prose(std::size_t bytes) {
    const std::string sentence =
        "The keeper trimmed the wick at dusk; na\xC3\xAFve gulls wheeled.\r\n"
        "He wrote: 100% of nights & fog? ";
    std::string text;
    while (text.size() < bytes) {
        for (std::size_t at = 0; at < sentence.size() && text.size() < bytes;) {
            const std::size_t length = static_cast<unsigned char>(sentence[at]) >= 0xC0 ? 2 : 1;
            if (text.size() + length > bytes) {
                text += ' '; // a letter cut in two would not be UTF-8
                break;
            }
            text.append(sentence, at, length);
            at += length;
        }
    }
    return text;
}

// The largest note the server takes goes through the reader's X-Text header
// and back unchanged; one byte more is refused and leaves the note as it was.
TEST_F(ReaderLibrary, TheLargestNoteRoundTripsAndOneByteMoreIsRefused) {
    constexpr std::size_t kLargestNote = 64 * 1024; // docs/server.md, Limits
    const std::string note = Prose(kLargestNote);
    ASSERT_GT(FormatXTextValue(note).size(), std::size_t{65535}); // past 16-bit field lengths
    const auto add = FormatAddNoteUrl(kUser, kSentPassword, 1, 7, 1);
    const auto get = FormatGetNoteUrl(kUser, kSentPassword, 1, 7, 1);
    ASSERT_EQ(Post(add, note), RequestOk);
    EXPECT_EQ(GetText(get), note);
    EXPECT_EQ(Post(FormatReplaceNoteUrl(kUser, kSentPassword, 1, 7, 1), Prose(kLargestNote + 1)),
              RequestHttpError);
    EXPECT_EQ(GetText(get), note);
    EXPECT_EQ(GetNone(FormatDeleteNoteUrl(kUser, kSentPassword, 1, 7, 1)), RequestOk);
}

TEST_F(ReaderLibrary, FindAnswersAPageAndIndexWordsAnswerRows) {
    // The right single quotation mark (the Windows-1252 byte 0x92 on the page).
    const std::string found = GetText(FormatFindUrl(1, 0, "bull\xE2\x80\x99s-eye", 0, 0, 0));
    EXPECT_EQ(std::atoi(found.c_str()), 7) << found;
    int result = 0;
    GetText(FormatFindUrl(1, 0, "no such words anywhere+", 0, 0, 0), &result);
    EXPECT_EQ(result, RequestNotFound);
    const std::string rows = GetText(FormatGetIndexWordUrl(1, "lens"));
    EXPECT_NE(rows.find('\t'), std::string::npos) << rows;
}

TEST_F(ReaderLibrary, PictureHeadersDescribeTheBitmapsThatFollow) {
    const std::string headers = GetText(FormatGetPictureHeadersUrl(kUser, kSentPassword, 1, 7));
    ASSERT_NE(headers.find("The lens seen from the front"), std::string::npos) << headers;

    ServerRequest request;
    request.url = FormatGetSmallPictureUrl(1, 7, 2);
    request.bodyKind = BodyBitmap;
    ASSERT_EQ(SendServerRequest(&request), RequestOk);
    std::unique_ptr<BitmapReply> reply = request.TakeBitmapReply();
    ASSERT_TRUE(reply && reply->bitmap);
    // The header line lists the thumbnail's width and height as fields 6 and 7.
    const std::size_t start = headers.find("The lens seen from the front");
    const std::string line = headers.substr(start, headers.find('\n', start) - start);
    const QStringList fields = QString::fromLatin1(line).split(QLatin1Char(','));
    ASSERT_GE(fields.size(), 7);
    EXPECT_EQ(reply->bitmap->Width(), fields[5].trimmed().toInt()) << line;
    EXPECT_EQ(reply->bitmap->Height(), fields[6].trimmed().toInt()) << line;
}

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
