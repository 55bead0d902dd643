/*
 * Checks the library's HTTP protocol from the outside: each test sends requests to a running
 * server and compares status, headers and body with what a reader expects. Most suites take their
 * server from a map with one library per kind of store, filled on first use and emptied when the
 * suite ends, so tests of one suite see what earlier ones wrote. Tables of cases cover single
 * requests, while the longer tests follow highlights and notes through several writes by two
 * users. The account tests build a library each, because they change users or count failed logins.
 */
#include "tests/server/support/StoreParameter.h"
#include "tests/server/support/TestHttpClient.h"
#include "tests/server/support/TestLibrary.h"

#include <chrono>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <tuple>

namespace ulklibrary {
namespace {

using test::FormEncode;
using test::HttpAnswer;
using test::Send;
using test::SendRaw;
using test::StoreKind;
using test::TestLibrary;
using test::XTextHeader;

// These are already form-encoded, with "+" for the blank in a password. kWrong names a real user,
// so it fails on the password and not on the name.
const std::string kAlice = "UserName=alice&Password=alice+secret";
const std::string kBob = "UserName=bob&Password=bob+secret";
const std::string kWrong = "UserName=alice&Password=guess";

// Failed logins from the loopback address would soon throttle every test;
// backoff itself is tested on a server of its own below.
Accounts::Options GenerousAccounts() {
    // The tables send kWrong again and again for alice. Without the high limit, those failures
    // would turn later answers for her into 429.
    Accounts::Options options;
    options.backoff.freeFailures = 1'000'000;
    return options;
}

// One library per store for each suite, made by its first test: the tables
// run over both stores, and a failure's name says which.
class ProtocolLibrary : public testing::Test {
protected:
    // The map is a static of this base class and so is shared by every suite derived from it.
    // Clearing it here gives the next suite fresh libraries, and library_ is reset because it
    // points into the map.
    static void TearDownTestSuite() {
        libraries_.clear();
        library_ = nullptr;
    }

    void UseStore(StoreKind store) {
        // GTEST_SKIP returns from this function only, but as it runs within SetUp, gtest then
        // leaves out the test body. That matters because library_ has not been set for this store.
        if (const std::string reason = test::StoreSkipReason(store); !reason.empty())
            GTEST_SKIP() << reason;
        // The reference is to the slot in the map, so the library made below stays there for the
        // later tests of the suite.
        std::unique_ptr<TestLibrary>& library = libraries_[store];
        if (!library)
            library = std::make_unique<TestLibrary>(store, GenerousAccounts());
        library_ = library.get();
    }

    // The command follows the first "?" and its parameters a second one, as in
    // "/ULKLibrary.dll?GetPage?Book=0&Page=0". A command without parameters gets no second "?".
    static HttpAnswer Get(const std::string& command, const std::string& query = "") {
        return Send(library_->Port(), "GET",
                    "/ULKLibrary.dll?" + command + (query.empty() ? "" : "?" + query));
    }
    // The text of a note or highlight travels in an X-Text header and not in the body; XTextHeader
    // writes it in that form. Tests of a bad or absent header call Send directly.
    static HttpAnswer Post(const std::string& command, const std::string& query,
                           const std::string& text) {
        return Send(library_->Port(), "POST", "/ULKLibrary.dll?" + command + "?" + query,
                    XTextHeader(text));
    }
    // Gives the whole parameter, such as "Book=1", with the number the store assigned. UseStore
    // must have run first, since library_ is null until then.
    static std::string Book() { return "Book=" + std::to_string(library_->SmallBook()); }

    static std::map<StoreKind, std::unique_ptr<TestLibrary>> libraries_;
    static TestLibrary* library_;
};

std::map<StoreKind, std::unique_ptr<TestLibrary>> ProtocolLibrary::libraries_;
TestLibrary* ProtocolLibrary::library_ = nullptr;

class Protocol : public ProtocolLibrary, public testing::WithParamInterface<StoreKind> {
protected:
    void SetUp() override { UseStore(GetParam()); }
};

INSTANTIATE_TEST_SUITE_P(Stores, Protocol, test::BothStores(), test::StoreParamName);

// A table of cases, each row run over both stores ("Postgres_Page").
template <typename Case>
class ProtocolTable : public ProtocolLibrary,
                      public testing::WithParamInterface<std::tuple<StoreKind, Case>> {
protected:
    // The base depends on the template argument, so GetParam has to be reached through "this" or,
    // in the static Row, through the class name.
    void SetUp() override { UseStore(std::get<0>(this->GetParam())); }
    static const Case& Row() { return std::get<1>(ProtocolTable::GetParam()); }
};

// Combine pairs each store with each row, which yields the tuple of StoreKind and Case that
// ProtocolTable takes as its parameter.
template <typename Cases> auto OverBothStores(Cases cases) {
    return testing::Combine(test::BothStores(), cases);
}

// Works for any row type with a name member. The name becomes part of the gtest name, so it must
// be unique in its table and hold only letters, digits and underscores.
template <typename Case>
std::string StoreAndCaseName(const testing::TestParamInfo<std::tuple<StoreKind, Case>>& info) {
    return test::StoreName(std::get<0>(info.param)) + "_" + std::get<1>(info.param).name;
}

struct GetCase {
    const char* name;
    std::string command;
    std::string query; // "BOOK" stands for the fixture's book number
    unsigned status;
    // An empty optional leaves the body unchecked, which differs from an empty string: that would
    // demand an empty body.
    std::optional<std::string> body; // checked when given
};

// gtest finds this by the type of its argument and prints the row's name in a failure; otherwise
// it would dump the bytes of the struct.
void PrintTo(const GetCase& c, std::ostream* out) {
    *out << c.name;
}

// TEST_P takes the name of the suite from the class, so each table has a class of its own even
// when it adds nothing.
class ProtocolGet : public ProtocolTable<GetCase> {};

TEST_P(ProtocolGet, Answers) {
    const GetCase& c = Row();
    std::string query = c.query;
    // Book() supplies the whole parameter, so a row writes "BOOK&Page=3" and not "Book=BOOK". The
    // loop ends because the inserted "Book=" is not in capitals and is not found again.
    for (std::size_t at = query.find("BOOK"); at != std::string::npos; at = query.find("BOOK"))
        query.replace(at, 4, Book());
    const HttpAnswer answer = Get(c.command, query);
    EXPECT_EQ(answer.status, c.status) << answer.body;
    if (c.body) {
        EXPECT_EQ(answer.body, *c.body);
    }
}

// Holds the settings for the whole book, any case and parts of words. A row adds the page and the
// text; one that needs another setting spells out the full query.
const std::string kFind = "BOOK&Range=0&Case=0&Word=0&";

// A malformed or absent parameter gives 400, while a well-formed one that names nothing gives 404,
// even for page -1. A wrong password is 404 for Connect but 403 for the other commands. Find
// starts after the given page and reaches that page last: "quick" from page 4 gives 1, and "tiny"
// from page 0 gives 0. The subheading on page 2 starts no chapter of its own, so a chapter search
// for "quick" from there goes back to page 1.
INSTANTIATE_TEST_SUITE_P(
    Table, ProtocolGet,
    OverBothStores(testing::Values(
        GetCase{"ConnectAccepted", "Connect", kAlice, 200, {}},
        GetCase{"ConnectWrongPassword", "Connect", kWrong, 404, {}},
        GetCase{"ConnectUnknownUser", "Connect", "UserName=zed&Password=x", 404, {}},
        GetCase{"ConnectNameWithBlank", "Connect", "UserName=a+b&Password=x", 404, {}},
        GetCase{"ConnectWithoutPassword", "Connect", "UserName=alice", 400, {}},
        GetCase{"Contents", "GetContents", "BOOK", 200,
                std::string("1\t0\tChapter One\t1\n2\t1\tMore of one\t2\n3\t0\tChapter Two\t3\n")},
        GetCase{"ContentsOfTheHomePage", "GetContents", "Book=0", 404, {}},
        GetCase{"ContentsOfNoBook", "GetContents", "Book=999", 404, {}},
        GetCase{"ContentsBadBook", "GetContents", "Book=one", 400, {}},
        GetCase{"Page", "GetPage", "BOOK&Page=3", 200,
                std::string("<H1>Chapter Two</H1><P>The dog sleeps. Nothing quick here.\r\n\r\n"
                            "  Lines   spread   out.")},
        GetCase{"PageBeyondTheEnd", "GetPage", "BOOK&Page=5", 404, {}},
        GetCase{"PageNegative", "GetPage", "BOOK&Page=-1", 404, {}},
        GetCase{"PageOfBookZero", "GetPage", "Book=0&Page=1", 404, {}},
        GetCase{"PageWithoutNumber", "GetPage", "BOOK", 400, {}},
        GetCase{"HighlightsNone", "GetHighlightedText", kAlice + "&BOOK&Page=4", 200,
                std::string("\r\n")},
        GetCase{"HighlightsOfTheHomePage", "GetHighlightedText", kAlice + "&Book=0&Page=0", 200,
                std::string("\r\n")},
        GetCase{"HighlightsWrongPassword", "GetHighlightedText", kWrong + "&BOOK&Page=4", 403, {}},
        GetCase{"HighlightsNoSuchPage", "GetHighlightedText", kAlice + "&BOOK&Page=77", 404, {}},
        GetCase{"FindNextPage", "Find", kFind + "Page=1&Text=quick", 200, std::string("2\r\n")},
        GetCase{"FindWrapsRound", "Find", kFind + "Page=4&Text=quick", 200, std::string("1\r\n")},
        GetCase{"FindCurrentPageLast", "Find", kFind + "Page=0&Text=tiny", 200,
                std::string("0\r\n")},
        GetCase{"FindMatchCase", "Find", "BOOK&Range=0&Case=1&Word=0&Page=0&Text=Quick", 200,
                std::string("4\r\n")},
        GetCase{"FindWholeWord", "Find", "BOOK&Range=0&Case=0&Word=1&Page=1&Text=fox", 200,
                std::string("2\r\n")}, // "fox-trot", not "Foxes"
        GetCase{"FindWholeWordRefusesParts",
                "Find",
                "BOOK&Range=0&Case=0&Word=1&Page=0&Text=fo",
                404,
                {}},
        GetCase{"FindShortText", "Find", kFind + "Page=0&Text=ox", 200, std::string("1\r\n")},
        GetCase{"FindAcrossTags", "Find", kFind + "Page=0&Text=The+quick+brown", 200,
                std::string("1\r\n")},
        GetCase{"FindCollapsesBlanks", "Find", kFind + "Page=0&Text=lines++spread", 200,
                std::string("3\r\n")},
        GetCase{"FindNoRangeChecked", "Find", "BOOK&Range=-1&Case=0&Word=0&Page=1&Text=dog", 200,
                std::string("3\r\n")},
        GetCase{"FindCurrentPage", "Find", "BOOK&Range=1&Case=0&Word=0&Page=3&Text=dog", 200,
                std::string("3\r\n")},
        GetCase{
            "FindCurrentPageMisses", "Find", "BOOK&Range=1&Case=0&Word=0&Page=3&Text=fox", 404, {}},
        GetCase{"FindCurrentChapter", "Find", "BOOK&Range=3&Case=0&Word=0&Page=2&Text=quick", 200,
                std::string("1\r\n")},
        GetCase{"FindCurrentChapterMisses",
                "Find",
                "BOOK&Range=3&Case=0&Word=0&Page=3&Text=foxes",
                404,
                {}},
        GetCase{"FindNotesNeverSearched",
                "Find",
                "BOOK&Range=2&Case=0&Word=0&Page=1&Text=dog",
                404,
                {}},
        GetCase{"FindNothing", "Find", kFind + "Page=0&Text=zebra", 404, {}},
        GetCase{"FindEmptyText", "Find", kFind + "Page=0&Text=", 404, {}},
        GetCase{"FindNulByte", "Find", kFind + "Page=0&Text=%00the", 404, {}},
        GetCase{"FindQuotes", "Find", kFind + "Page=0&Text=%22the%22", 404, {}},
        GetCase{
            "FindNoSuchBook", "Find", "Book=999&Range=0&Case=0&Word=0&Page=0&Text=dog", 404, {}},
        GetCase{"FindBadRange", "Find", "BOOK&Range=7&Case=0&Word=0&Page=0&Text=dog", 400, {}},
        GetCase{"FindWithoutCase", "Find", "BOOK&Range=0&Word=0&Page=0&Text=dog", 400, {}},
        GetCase{"Index", "GetIndexWord", "BOOK&Text=SLEEPS", 200,
                std::string("sleeps\t3\tChapter Two\tChapter Two The dog sleeps. Nothing quick "
                            "here. Lines...\n")},
        GetCase{"IndexNoWord", "GetIndexWord", "BOOK&Text=zebra", 404, {}},
        GetCase{"IndexNoBook", "GetIndexWord", "Book=999&Text=dog", 404, {}},
        GetCase{"IndexNoText", "GetIndexWord", "BOOK", 400, {}},
        GetCase{"NoteNone", "GetNote", kAlice + "&BOOK&Page=1&Index=3", 404, {}},
        GetCase{"NoteNoSuchPicture", "GetNote", kAlice + "&BOOK&Page=1&Index=9", 404, {}},
        GetCase{"NoteWrongPassword", "GetNote", kWrong + "&BOOK&Page=1&Index=1", 403, {}},
        GetCase{"NoteWithoutIndex", "GetNote", kAlice + "&BOOK&Page=1", 400, {}},
        GetCase{"DeleteNoteNoSuchPicture", "DeleteNote", kAlice + "&BOOK&Page=2&Index=1", 404, {}},
        GetCase{"DeleteNoteWrongPassword", "DeleteNote", kWrong + "&BOOK&Page=1&Index=1", 403, {}},
        GetCase{"PictureHeadersNone", "GetPictureHeaders", kAlice + "&BOOK&Page=0", 200,
                std::string("\r\n")},
        GetCase{"PictureHeadersOtherType", "GetPictureHeaders", kBob + "&BOOK&Page=3", 200,
                std::string("Red again,JPG,n,0,135054,200,100,300,150\r\n")},
        GetCase{
            "PictureHeadersWrongPassword", "GetPictureHeaders", kWrong + "&BOOK&Page=1", 403, {}},
        GetCase{"PictureHeadersNoSuchPage", "GetPictureHeaders", kAlice + "&BOOK&Page=9", 404, {}},
        GetCase{"SmallPictureNone", "GetSmallPicture", "BOOK&Page=1&Index=4", 404, {}},
        GetCase{"LargePictureNone", "GetLargePicture", "BOOK&Page=0&Index=1", 404, {}},
        GetCase{"PictureWithoutIndex", "GetSmallPicture", "BOOK&Page=1", 400, {}},
        GetCase{"UnknownCommand", "Format", "Disk=C", 404, {}},
        GetCase{"PostCommandAsGet", "AddNote", kAlice + "&BOOK&Page=1&Index=1", 405, {}})),
    StoreAndCaseName<GetCase>);

// Book 0, page 0 is the home page, which lists the stored books. The link is built from the number
// the store gave the book, so the test does not depend on that number.
TEST_P(Protocol, HomePageLinksTheBooks) {
    const HttpAnswer answer = Get("GetPage", "Book=0&Page=0");
    EXPECT_EQ(answer.status, 200u);
    EXPECT_EQ(answer.contentType, "text/plain; charset=windows-1252");
    EXPECT_NE(answer.body.find("<A href=page0.book" + std::to_string(library_->SmallBook()) +
                               ">The Small Book</A>"),
              std::string::npos);
}

// This must run before NotesBelongToTheirUser, which leaves alice a note on "Clear strip" in the
// same library and so turns its "n" into "y".
TEST_P(Protocol, PicturesAreWindowsBitmapsOfTheHeaderSizes) {
    const HttpAnswer headers = Get("GetPictureHeaders", kAlice + "&" + Book() + "&Page=1");
    ASSERT_EQ(headers.status, 200u);
    // The fifth field is the size of the large bitmap in bytes: 54 for the headers plus three
    // bytes a pixel, with each row padded to a multiple of four. For 10 by 3 a row of 30 bytes
    // grows to 32, so the size is 54 + 3 * 32 = 150.
    EXPECT_EQ(headers.body, "Red box,DIB,n,0,135054,200,100,300,150\r\n"
                            "Clear strip,DIB,n,0,150,10,3,10,3\r\n"
                            "Green column,DIB,n,0,9654,40,80,40,80\r\n");
    const HttpAnswer small = Get("GetSmallPicture", Book() + "&Page=1&Index=1");
    ASSERT_EQ(small.status, 200u);
    EXPECT_EQ(small.contentType, "image/bmp");
    EXPECT_EQ(small.body.substr(0, 2), "BM");
    // The small form is 200 by 100. Its rows of 600 bytes need no padding, so the file has 60054
    // bytes.
    EXPECT_EQ(small.body.size(), 54u + 200u * 3u * 100u);
    const HttpAnswer large = Get("GetLargePicture", Book() + "&Page=1&Index=1");
    ASSERT_EQ(large.status, 200u);
    EXPECT_EQ(large.body.size(), 135054u); // the largeSize of the header line
}

// Follows one page for two users: a write by bob, or one refused for a wrong password, must leave
// alice's highlights as they were.
TEST_P(Protocol, HighlightsBelongToTheirUser) {
    const std::string page = "&" + Book() + "&Page=2";
    EXPECT_EQ(Post("SetHighlightedText", kAlice + page, "12,40,@@57,60,@@\r\n").status, 200u);
    EXPECT_EQ(Get("GetHighlightedText", kAlice + page).body, "12,40,@@57,60,@@\r\n");
    // A user with no highlights on a page gets a bare line end with status 200, not a 404.
    EXPECT_EQ(Get("GetHighlightedText", kBob + page).body, "\r\n");
    EXPECT_EQ(Post("SetHighlightedText", kWrong + page, "1,2,@@\r\n").status, 403u);
    EXPECT_EQ(Post("SetHighlightedText", kBob + page, "3,4,@@\r\n").status, 200u);
    EXPECT_EQ(Get("GetHighlightedText", kAlice + page).body, "12,40,@@57,60,@@\r\n");
    // A new upload replaces the page's highlights; an empty one removes them.
    EXPECT_EQ(Post("SetHighlightedText", kAlice + page, "5,9,@@\r\n").status, 200u);
    EXPECT_EQ(Get("GetHighlightedText", kAlice + page).body, "5,9,@@\r\n");
    EXPECT_EQ(Post("SetHighlightedText", kAlice + page, "\r\n").status, 200u);
    EXPECT_EQ(Get("GetHighlightedText", kAlice + page).body, "\r\n");
    // Bob's highlights are read last to show that replacing and then removing alice's did not
    // touch them.
    EXPECT_EQ(Get("GetHighlightedText", kBob + page).body, "3,4,@@\r\n");
}

// Highlights that are not in the record form are a 400, and a page that is not there is a 404. The
// home page refuses them too, although reading its highlights is answered with an empty line.
TEST_P(Protocol, HighlightUploadsThatCannotBeStored) {
    const std::string page = "&" + Book() + "&Page=2";
    EXPECT_EQ(Post("SetHighlightedText", kAlice + page, "12,40\r\n").status, 400u);
    EXPECT_EQ(Post("SetHighlightedText", kAlice + "&" + Book() + "&Page=50", "1,2,@@").status,
              404u);
    EXPECT_EQ(Post("SetHighlightedText", kAlice + "&Book=0&Page=0", "1,2,@@").status, 404u);
    // Send is called directly because Post would pass the text through XTextHeader, and here the
    // header's value has to go out exactly as written.
    EXPECT_EQ(Send(library_->Port(), "POST", "/ULKLibrary.dll?SetHighlightedText?" + kAlice + page,
                   "5,1,@@")
                  .status,
              400u); // length says 5, text is 6 bytes
}

// Uses picture 2 of page 1, which no earlier test of this suite writes to, as the first request
// expects to find no note.
TEST_P(Protocol, NotesBelongToTheirUser) {
    const std::string picture = "&" + Book() + "&Page=1&Index=2";
    // The percent sign, plus, tab and line end would come back changed if the text were decoded
    // once too often or its blanks were trimmed.
    const std::string text = "First line, 100% mine\r\nSecond line\t+ more";
    EXPECT_EQ(Get("GetNote", kAlice + picture).status, 404u);
    EXPECT_EQ(Post("AddNote", kAlice + picture, "made in another session").status, 200u);
    // A second add keeps the newer text rather than failing the user's save.
    EXPECT_EQ(Post("AddNote", kAlice + picture, text).status, 200u);
    const HttpAnswer note = Get("GetNote", kAlice + picture);
    EXPECT_EQ(note.status, 200u);
    EXPECT_EQ(note.body, text);
    EXPECT_EQ(Get("GetNote", kBob + picture).status, 404u);

    const std::string headers = "&" + Book() + "&Page=1";
    // The third field of a picture's line says whether the user who asks has a note on it, so the
    // same picture reads "y" for alice and "n" for bob.
    EXPECT_NE(Get("GetPictureHeaders", kAlice + headers).body.find("Clear strip,DIB,y,"),
              std::string::npos);
    EXPECT_NE(Get("GetPictureHeaders", kBob + headers).body.find("Clear strip,DIB,n,"),
              std::string::npos);
    // Deleting a note that does not exist counts as done, and the next line shows that replacing
    // one that does not exist creates it. A client need not know whether another session was there
    // first.
    EXPECT_EQ(Get("DeleteNote", kBob + picture).status, 200u); // bob has none to delete
    EXPECT_EQ(Post("ReplaceNote", kBob + picture, "bob's own").status, 200u);
    EXPECT_EQ(Get("GetNote", kBob + picture).body, "bob's own");
    EXPECT_EQ(Get("GetNote", kAlice + picture).body, text);

    EXPECT_EQ(Post("ReplaceNote", kAlice + picture, "Changed").status, 200u);
    EXPECT_EQ(Get("GetNote", kAlice + picture).body, "Changed");
    EXPECT_EQ(Get("DeleteNote", kAlice + picture).status, 200u);
    EXPECT_EQ(Get("GetNote", kAlice + picture).status, 404u);
    // Replacing a note deleted meanwhile stores the text again.
    EXPECT_EQ(Post("ReplaceNote", kAlice + picture, "kept").status, 200u);
    EXPECT_EQ(Get("GetNote", kAlice + picture).body, "kept");
    EXPECT_EQ(Get("GetNote", kBob + picture).body, "bob's own");
}

// None of these may store anything: an empty text, one with a NUL and an absent header are 400, a
// wrong password is 403, and a picture the page lacks is 404.
TEST_P(Protocol, NoteWritesThatCannotBeStored) {
    const std::string picture = "&" + Book() + "&Page=1&Index=3";
    EXPECT_EQ(Post("AddNote", kAlice + picture, "").status, 400u);
    // The explicit length keeps the NUL and the "b" in the string; built from the literal alone,
    // it would end after "a".
    EXPECT_EQ(Post("AddNote", kAlice + picture, std::string("a\0b", 3)).status, 400u);
    EXPECT_EQ(Post("AddNote", kWrong + picture, "x").status, 403u);
    EXPECT_EQ(Post("AddNote", kAlice + "&" + Book() + "&Page=1&Index=7", "x").status, 404u);
    EXPECT_EQ(Send(library_->Port(), "POST", "/ULKLibrary.dll?AddNote?" + kAlice + picture).status,
              400u); // no X-Text at all
}

// Shows that a long note fits in the request header that carries it and comes back byte for byte.
TEST_P(Protocol, LongNotesPassTheHeaderLimit) {
    const std::string picture = "&" + Book() + "&Page=3&Index=1";
    std::string text;
    // Each line is 56 bytes, so the loop stops after 715 of them at 40040 bytes. The "%20" written
    // in the text must return as those three characters and not as a blank.
    while (text.size() < 40000)
        text += "A line of a long note, with blanks that travel as %20.\r\n";
    ASSERT_EQ(Post("AddNote", kBob + picture, text).status, 200u);
    EXPECT_EQ(Get("GetNote", kBob + picture).body, text);
}

// Sends three requests at once over one connection. In HTTP/1.1 a connection stays open unless
// told otherwise, so only the last request asks for it to be closed.
TEST_P(Protocol, KeepsConnectionsAlive) {
    const std::string request = "GET /ULKLibrary.dll?GetPage?Book=0&Page=0 HTTP/1.1\r\n"
                                "Host: 127.0.0.1\r\n\r\n";
    const std::string last = "GET /ULKLibrary.dll?GetPage?Book=0&Page=0 HTTP/1.1\r\n"
                             "Host: 127.0.0.1\r\nConnection: close\r\n\r\n";
    const std::string answers = SendRaw(library_->Port(), request + request + last);
    std::size_t count = 0;
    // Counts status lines in the joined answers; going on from at + 1 keeps the same one from
    // being found twice.
    for (std::size_t at = answers.find("HTTP/1.1 200 OK"); at != std::string::npos;
         at = answers.find("HTTP/1.1 200 OK", at + 1))
        ++count;
    EXPECT_EQ(count, 3u);
}

struct RawCase {
    const char* name;
    std::string bytes;
    // Only the beginning of the answer is compared, so the row gives the version and the code
    // without the reason phrase.
    const char* statusLine;
};

void PrintTo(const RawCase& c, std::ostream* out) {
    *out << c.name;
}

class ProtocolRaw : public ProtocolTable<RawCase> {};

// The second request goes to the same server and shows that the bad bytes did not stop it from
// answering others.
TEST_P(ProtocolRaw, AnswersBadInputAndKeepsServing) {
    const std::string answer = SendRaw(library_->Port(), Row().bytes);
    EXPECT_EQ(answer.substr(0, std::string_view(Row().statusLine).size()), Row().statusLine);
    EXPECT_EQ(Get("GetPage", "Book=0&Page=0").status, 200u);
}

// The limits have different answers: a header of 300 KB is 431, a body of 5000 bytes is 413 and a
// target with 9000 digits is 400. "TruncatedBody" announces 13 bytes and sends 4. "RepeatedXText"
// gives two headers that are each well formed, since the server must not pick one of them.
INSTANTIATE_TEST_SUITE_P(
    Table, ProtocolRaw,
    OverBothStores(testing::Values(
        RawCase{"Garbage", "\x16\x03\x01 not http at all\r\n\r\n", "HTTP/1.1 400"},
        RawCase{"TruncatedRequestLine", "GET /ULKLibrary.dll?GetPa", "HTTP/1.1 400"},
        RawCase{"TruncatedHeaders", "GET /ULKLibrary.dll?GetPage?Book=0&Page=0 HTTP/1.1\r\nHo",
                "HTTP/1.1 400"},
        RawCase{"TruncatedBody",
                "POST /ULKLibrary.dll?AddNote HTTP/1.1\r\nContent-Length: 13\r\n\r\n\r\nNo",
                "HTTP/1.1 400"},
        RawCase{"HeaderTooLarge",
                "GET / HTTP/1.1\r\nX-Filler: " + std::string(300 * 1024, 'x') + "\r\n\r\n",
                "HTTP/1.1 431"},
        RawCase{"BodyTooLarge",
                "POST /ULKLibrary.dll?AddNote HTTP/1.1\r\nContent-Length: 5000\r\n\r\n" +
                    std::string(5000, 'x'),
                "HTTP/1.1 413"},
        RawCase{"RepeatedXText",
                "POST /ULKLibrary.dll?AddNote?Book=1 HTTP/1.1\r\nX-Text: 1,a\r\nX-Text: 1,b\r\n"
                "Content-Length: 0\r\n\r\n",
                "HTTP/1.1 400"},
        RawCase{"TargetTooLong",
                "GET /ULKLibrary.dll?GetPage?Book=" + std::string(9000, '1') + " HTTP/1.1\r\n\r\n",
                "HTTP/1.1 400"})),
    StoreAndCaseName<RawCase>);

struct MethodCase {
    const char* name;
    // Method and target only; the test adds the version and the headers.
    std::string requestLine;
    const char* allow; // the methods the 405 must name
};

void PrintTo(const MethodCase& c, std::ostream* out) {
    *out << c.name;
}

class ProtocolMethod : public ProtocolTable<MethodCase> {};

// A 405 must say which method the command takes.
TEST_P(ProtocolMethod, RefusesAWrongMethodNamingTheRightOne) {
    const std::string answer =
        SendRaw(library_->Port(), Row().requestLine + " HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                                      "Connection: close\r\n\r\n");
    // The head is cut off after the line end of its last header, so that the search for Allow
    // below also works when Allow comes last.
    const std::size_t headEnd = answer.find("\r\n\r\n");
    ASSERT_NE(headEnd, std::string::npos) << answer;
    const std::string head = answer.substr(0, headEnd + 2);
    EXPECT_EQ(head.substr(0, 12), "HTTP/1.1 405") << head;
    // The line ends on both sides make this match a whole header line. An answer such as "Allow:
    // GET, POST" would fail for a row that expects "GET".
    EXPECT_NE(head.find(std::string("\r\nAllow: ") + Row().allow + "\r\n"), std::string::npos)
        << head;
}

// Both directions are covered, a POST command sent as GET and the reverse, as well as methods that
// no command here takes.
INSTANTIATE_TEST_SUITE_P(
    Table, ProtocolMethod,
    OverBothStores(testing::Values(
        MethodCase{"PostCommandAsGet", "GET /ULKLibrary.dll?AddNote?" + kAlice, "POST"},
        MethodCase{"GetCommandAsPost", "POST /ULKLibrary.dll?GetPage?Book=0&Page=0", "GET"},
        MethodCase{"OtherMethodOnAGetCommand", "PUT /ULKLibrary.dll?GetPage?Book=0&Page=0", "GET"},
        MethodCase{"OtherMethodOnAPostCommand",
                   "DELETE /ULKLibrary.dll?SetHighlightedText?" + kAlice, "POST"})),
    StoreAndCaseName<MethodCase>);

// Over each store, with a library of its own.
class ProtocolAccounts : public testing::TestWithParam<StoreKind> {
protected:
    void SetUp() override {
        if (const std::string reason = test::StoreSkipReason(GetParam()); !reason.empty())
            GTEST_SKIP() << reason;
    }
};

INSTANTIATE_TEST_SUITE_P(Stores, ProtocolAccounts, test::BothStores(), test::StoreParamName);

// The server may remember a login it has verified, but a remembered login must not outlive the
// password it was checked against.
TEST_P(ProtocolAccounts, ChangedOrRemovedPasswordsStopWorkingAtOnce) {
    TestLibrary library(GetParam(), GenerousAccounts());
    const auto connect = [&](const std::string& password) {
        return Send(library.Port(), "GET",
                    "/ULKLibrary.dll?Connect?UserName=alice&Password=" + FormEncode(password))
            .status;
    };
    EXPECT_EQ(connect("alice secret"), 200u);
    EXPECT_EQ(connect("alice secret"), 200u); // now from the cache
    // As `ulklibrary user passwd` does it, from outside the server.
    ASSERT_TRUE(library.Store().SetPasswordHash("alice", HashPassword("new one")));
    EXPECT_EQ(connect("alice secret"), 404u);
    EXPECT_EQ(connect("new one"), 200u);
    ASSERT_TRUE(library.Store().RemoveUser("alice"));
    EXPECT_EQ(connect("new one"), 404u);
}

// A password with letters beyond ASCII, added from a UTF-8 terminal, works
// from a reader of the code page (its bytes read as their characters) and
// from one that asked for UTF-8; each client's own encoding counts.
TEST_P(ProtocolAccounts, AccentedNamesAndPasswordsLogInFromEitherKindOfClient) {
    TestLibrary library(GetParam(), GenerousAccounts());
    ASSERT_TRUE(
        library.Store().AddUser("Zo\xC3\xAB", HashPassword("p\xC3\xA4ssw\xC3\xB6rd \xE2\x82\xAC")));
    // The same name and password in two encodings: "ë" is %EB in the code page and %C3%AB in
    // UTF-8, and the euro sign is %80 against %E2%82%AC.
    const std::string codePage = "UserName=Zo%EB&Password=p%E4ssw%F6rd+%80";
    const std::string utf8 = "UserName=Zo%C3%AB&Password=p%C3%A4ssw%C3%B6rd+%E2%82%AC";
    const std::string connect = "/ULKLibrary.dll?Connect?";
    EXPECT_EQ(Send(library.Port(), "GET", connect + codePage).status, 200u);
    EXPECT_EQ(test::SendAskingUtf8(library.Port(), "GET", connect + utf8).status, 200u);
    // Each read in the other's encoding: another name, or not UTF-8 at all.
    EXPECT_EQ(Send(library.Port(), "GET", connect + utf8).status, 404u);
    EXPECT_EQ(test::SendAskingUtf8(library.Port(), "GET", connect + codePage).status, 400u);
    // A logged-in reader's request of either kind is answered.
    const std::string highlights =
        "/ULKLibrary.dll?GetHighlightedText?Book=" + std::to_string(library.SmallBook()) +
        "&Page=1&";
    EXPECT_EQ(Send(library.Port(), "GET", highlights + codePage).status, 200u);
    EXPECT_EQ(test::SendAskingUtf8(library.Port(), "GET", highlights + utf8).status, 200u);
}

// Bob has to log in before alice's failures, because the last check relies on his login being
// remembered by then.
TEST_P(ProtocolAccounts, RepeatedFailuresAreThrottled) {
    TestLibrary library(GetParam()); // the real rules
    const auto connect = [&](const std::string& name, const std::string& password) {
        return Send(library.Port(), "GET",
                    "/ULKLibrary.dll?Connect?UserName=" + name + "&Password=" + password)
            .status;
    };
    EXPECT_EQ(connect("bob", "bob+secret"), 200u); // verified once, remembered
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(connect("alice", "guess"), 404u);
    // Throttled without a hash check, even with the right password, for
    // alice; others from the same address are still checked (an address is
    // held back only after many failures), and bob's remembered login still
    // works.
    EXPECT_EQ(connect("alice", "alice+secret"), 429u);
    EXPECT_EQ(connect("carol", "x"), 404u);
    EXPECT_EQ(connect("bob", "bob+secret"), 200u);
}

// The reader shows the wait it reads from Retry-After; the 429 is otherwise
// the one it always was, so a reader that knows no Retry-After sees nothing
// new.
TEST_P(ProtocolAccounts, AThrottledLoginSaysWhenToTryAgain) {
    using namespace std::chrono_literals;
    // The server reads the time from this variable, so the test moves the clock by adding to it
    // and never sleeps. It is declared before the library, which holds a reference to it through
    // the options and must be destroyed first.
    auto now = std::chrono::steady_clock::time_point{} + 1h;
    Accounts::Options accounts;
    accounts.now = [&now] { return now; };
    TestLibrary library(GetParam(), accounts);
    const auto guess = [&] {
        return SendRaw(
            library.Port(),
            "GET /ULKLibrary.dll?Connect?UserName=alice&Password=guess HTTP/1.1\r\n\r\n");
    };
    // Builds the complete answer, so that any header added, dropped or moved fails the comparison.
    // The length of 19 is the 17 characters of "Too Many Requests" and the line end.
    const auto throttled = [](int seconds) {
        return "HTTP/1.1 429 Too Many Requests\r\nServer: ulklibrary\r\nRetry-After: " +
               std::to_string(seconds) +
               "\r\nContent-Type: text/plain; charset=windows-1252\r\nContent-Length: "
               "19\r\n\r\nToo Many Requests\r\n";
    };
    // The first four wrong passwords are checked and answered as usual; the fourth starts the
    // wait.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(guess().substr(0, 12), "HTTP/1.1 404");
    EXPECT_EQ(guess(), throttled(1));
    now += 300ms;
    EXPECT_EQ(guess(), throttled(1)); // 0.7 s, rounded up
    // The clock now stands exactly one second after the fourth failure, which is enough for the
    // next attempt to be checked. The two refused attempts in between neither counted as failures
    // nor lengthened the wait.
    now += 700ms;
    EXPECT_EQ(guess().substr(0, 12), "HTTP/1.1 404"); // checked: the fifth failure
    // The fifth failure starts a longer wait, two seconds after the one second before.
    EXPECT_EQ(guess(), throttled(2));
}

} // namespace
} // namespace ulklibrary
