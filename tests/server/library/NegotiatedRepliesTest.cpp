// Text beyond the code page, kept in the store as UTF-8, as the two kinds of
// client get it: one that asks for UTF-8 (Accept-Charset) reads it as it is;
// one of the code page gets one byte per character, "?" for each that the
// code page lacks, so that both read the same number of characters and
// every character offset agrees. Texts each kind writes read back through
// the other.

#include "server/books/BookFolderReader.h"
#include "tests/server/support/StoreParameter.h"
#include "tests/server/support/TestHttpClient.h"
#include "tests/server/support/TestLibrary.h"
#include "text/Utf8.h"

#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <tuple>

namespace ulklibrary {
namespace {

using test::HttpAnswer;
using test::StoreKind;

// Written with "#" for each "?" the code page's form holds, since "??"
// would start a trigraph.
std::string Marks(std::string text) {
    for (char& c : text)
        if (c == '#')
            c = '?';
    return text;
}

const std::string kUtf8Label = "text/plain; charset=utf-8";
const std::string kCodePageLabel = "text/plain; charset=windows-1252";
const std::string kAlice = "UserName=alice&Password=alice+secret";

// Page 1 of the book: Cyrillic, Japanese, and letters the code page holds.
const std::string kPage = "<P>Привет, мир! 日本語 Café €5.</P>\r\n";
const std::string kPageInCodePage = Marks("<P>######, ###! ### Caf\xE9 \x80"
                                          "5.</P>\r\n");
constexpr int kMarkupBefore = 3; // "<P>" comes before the visible text

// The fixture book with its texts in other scripts, and alice and bob.
class UnicodeLibrary {
public:
    explicit UnicodeLibrary(StoreKind kind)
        : location_(test::NewStoreLocation(kind, folder_.Path())) {
        LibraryStore::Create(location_);
        store_ = std::make_unique<LibraryStore>(location_);
        std::vector<std::string> notes;
        BookData book = ReadBookFolder(test::FixturePath("small-book"), notes);
        book.title = "Война и мир";
        book.author = "Лев Толстой";
        book.pages.at(1) = kPage;
        book.contents.at(0).title = "Глава первая";
        book.contents.at(1).title = "Café — ещё";
        book.contents.at(2).title = "第二章";
        book.index = {IndexRow{"мир", 1, "Глава первая", "Привет, мир!"},
                      IndexRow{"Café", 1, "Глава первая", "Café €5"}};
        for (PictureRecord& picture : book.pictures)
            if (picture.page == 1 && picture.number == 1)
                picture.caption = "Красный — rouge";
        book_ = store_->AddBook(book);
        store_->AddUser("alice", HashPassword("alice secret"));
        store_->AddUser("bob", HashPassword("bob secret"));
        const std::int64_t alice = store_->FindUser("alice")->id;
        store_->StoreNote(alice, book_, 1, 1, "Заметка: 日本 € ok");
        store_->SetHighlights(alice, book_, 1, "8,11,мир@@");
        accounts_ = std::make_unique<Accounts>(*store_);
        service_ = std::make_unique<LibraryService>(*store_, *accounts_);
        server_ = std::make_unique<HttpServer>(*service_, test::LoopbackServerOptions());
        server_->Start();
    }
    ~UnicodeLibrary() { server_->Stop(); }

    // "BOOK" in query stands for the book's number.
    std::string Target(const std::string& command, std::string query) const {
        for (std::size_t at = query.find("BOOK"); at != std::string::npos; at = query.find("BOOK"))
            query.replace(at, 4, std::to_string(book_));
        return "/ULKLibrary.dll?" + command + "?" + query;
    }
    HttpAnswer AsUtf8Client(const std::string& command, const std::string& query,
                            const std::optional<std::string>& text = std::nullopt) const {
        return test::SendAskingUtf8(server_->Port(), text ? "POST" : "GET", Target(command, query),
                                    text ? std::optional(test::XTextHeader(*text)) : std::nullopt);
    }
    HttpAnswer AsCodePageClient(const std::string& command, const std::string& query,
                                const std::optional<std::string>& text = std::nullopt) const {
        return test::Send(server_->Port(), text ? "POST" : "GET", Target(command, query),
                          text ? std::optional(test::XTextHeader(*text)) : std::nullopt);
    }
    int Book() const { return book_; }

private:
    test::TemporaryFolder folder_;
    StoreLocation location_;
    std::unique_ptr<LibraryStore> store_;
    std::unique_ptr<Accounts> accounts_;
    std::unique_ptr<LibraryService> service_;
    std::unique_ptr<HttpServer> server_;
    int book_ = 0;
};

// One library per store, made by the first test that needs it.
class NegotiatedLibrary : public testing::Test {
protected:
    static void TearDownTestSuite() { libraries_.clear(); }
    static const UnicodeLibrary* Use(StoreKind kind) {
        std::unique_ptr<UnicodeLibrary>& library = libraries_[kind];
        if (!library)
            library = std::make_unique<UnicodeLibrary>(kind);
        return library.get();
    }
    static std::map<StoreKind, std::unique_ptr<UnicodeLibrary>> libraries_;
};

std::map<StoreKind, std::unique_ptr<UnicodeLibrary>> NegotiatedLibrary::libraries_;

struct ReadCase {
    const char* name;
    std::string command;
    std::string utf8Query;
    std::string codePageQuery; // what a client of the code page sends; empty when it cannot
    std::string utf8Body;
    std::string codePageBody;
    bool wholeBody = true; // else the body begins with it
};

void PrintTo(const ReadCase& c, std::ostream* out) {
    *out << c.name;
}

class NegotiatedReads : public NegotiatedLibrary,
                        public testing::WithParamInterface<std::tuple<StoreKind, ReadCase>> {
protected:
    void SetUp() override {
        if (const std::string reason = test::StoreSkipReason(std::get<0>(GetParam()));
            !reason.empty())
            GTEST_SKIP() << reason;
    }
};

void ExpectBody(const HttpAnswer& answer, const std::string& body, bool whole) {
    EXPECT_EQ(answer.status, 200u) << answer.body;
    if (whole) {
        EXPECT_EQ(answer.body, body);
    } else {
        EXPECT_EQ(answer.body.substr(0, body.size()), body);
    }
}

// Each asked in turn by the two kinds of client, twice, so that neither
// form of a kept page is served to the other.
TEST_P(NegotiatedReads, AnswerEachClientInItsCharset) {
    const auto& [store, c] = GetParam();
    const UnicodeLibrary& library = *Use(store);
    for (int round = 0; round < 2; ++round) {
        const HttpAnswer utf8 = library.AsUtf8Client(c.command, c.utf8Query);
        ExpectBody(utf8, c.utf8Body, c.wholeBody);
        EXPECT_EQ(utf8.contentType, kUtf8Label);
        EXPECT_EQ(utf8.vary, "Accept-Charset");
        if (c.codePageQuery.empty())
            continue;
        const HttpAnswer codePage = library.AsCodePageClient(c.command, c.codePageQuery);
        ExpectBody(codePage, c.codePageBody, c.wholeBody);
        EXPECT_EQ(codePage.contentType, kCodePageLabel);
        EXPECT_EQ(codePage.vary, "");
        if (c.wholeBody) {
            EXPECT_EQ(codePage.body.size(), utf8::CountCodePoints(utf8.body));
        }
    }
}

const std::string kFind = "Book=BOOK&Page=0&Range=0&Case=0&Word=0&Text=";

INSTANTIATE_TEST_SUITE_P(
    Table, NegotiatedReads,
    testing::Combine(
        test::BothStores(),
        testing::Values(
            ReadCase{"Page", "GetPage", "Book=BOOK&Page=1", "Book=BOOK&Page=1", kPage,
                     kPageInCodePage},
            ReadCase{"HomePage", "GetPage", "Book=0&Page=0", "Book=0&Page=0",
                     "<H1>Library</H1>\r\n<P>Books in this library:</P>\r\n<P><A "
                     "href=page0.book1>Война и мир</A>, <I>Лев Толстой</I></P>\r\n",
                     Marks("<H1>Library</H1>\r\n<P>Books in this library:</P>\r\n<P><A "
                           "href=page0.book1>##### # ###</A>, <I>### #######</I></P>\r\n")},
            ReadCase{"Contents", "GetContents", "Book=BOOK", "Book=BOOK",
                     "1\t0\tГлава первая\t1\n2\t1\tCafé — ещё\t2\n3\t0\t第二章\t3\n",
                     Marks("1\t0\t##### ######\t1\n2\t1\tCaf\xE9 \x97 ###\t2\n3\t0\t###\t3\n")},
            ReadCase{"IndexCyrillic", "GetIndexWord", "Book=BOOK&Text=%D0%BC%D0%B8%D1%80", "",
                     "мир\t1\tГлава первая\tПривет, мир!\n", ""},
            ReadCase{"IndexLatin", "GetIndexWord", "Book=BOOK&Text=caf%C3%A9",
                     "Book=BOOK&Text=caf%E9", "Café\t1\tГлава первая\tCafé €5\n",
                     Marks("Caf\xE9\t1\t##### ######\tCaf\xE9 \x80"
                           "5\n")},
            ReadCase{"Note", "GetNote", kAlice + "&Book=BOOK&Page=1&Index=1",
                     kAlice + "&Book=BOOK&Page=1&Index=1", "Заметка: 日本 € ok",
                     Marks("#######: ## \x80 ok")},
            ReadCase{"Highlights", "GetHighlightedText", kAlice + "&Book=BOOK&Page=1",
                     kAlice + "&Book=BOOK&Page=1", "8,11,мир@@\r\n", Marks("8,11,###@@\r\n")},
            ReadCase{"PictureCaption", "GetPictureHeaders", kAlice + "&Book=BOOK&Page=1",
                     kAlice + "&Book=BOOK&Page=1", "Красный — rouge,DIB,y,",
                     Marks("####### \x97 rouge,DIB,y,"), false},
            ReadCase{"FindCyrillic", "Find", kFind + "%D0%BC%D0%B8%D1%80", "", "1\r\n", ""},
            ReadCase{"FindJapanese", "Find", kFind + "%E6%97%A5%E6%9C%AC%E8%AA%9E", "", "1\r\n",
                     ""},
            ReadCase{"FindLatin", "Find", kFind + "CAF%C3%A9+%E2%82%AC5", kFind + "CAF%E9+%805",
                     "1\r\n", "1\r\n"})),
    [](const testing::TestParamInfo<std::tuple<StoreKind, ReadCase>>& info) {
        return test::StoreName(std::get<0>(info.param)) + "_" + std::get<1>(info.param).name;
    });

// The characters at [start, end) of the visible text of page 1 as a client
// got the page: code points of UTF-8, bytes of the code page.
std::string CharactersOf(const std::string& page, bool utf8Form, int start, int end) {
    if (!utf8Form)
        return page.substr(kMarkupBefore + start, end - start);
    const std::size_t from = utf8::ByteOffsetOf(page, kMarkupBefore + start);
    return page.substr(from, utf8::ByteOffsetOf(page, kMarkupBefore + end) - from);
}

class NegotiatedWrites : public NegotiatedLibrary, public testing::WithParamInterface<StoreKind> {
protected:
    void SetUp() override {
        if (const std::string reason = test::StoreSkipReason(GetParam()); !reason.empty())
            GTEST_SKIP() << reason;
    }
};

INSTANTIATE_TEST_SUITE_P(Stores, NegotiatedWrites, test::BothStores(), test::StoreParamName);

// A highlight's offsets are the client's own: they name the same words of
// the page whichever kind of client stored them and whichever reads them.
TEST_P(NegotiatedWrites, HighlightsReadBackOnTheSameWordsThroughTheOtherClient) {
    const UnicodeLibrary& library = *Use(GetParam());
    const std::string place = "UserName=bob&Password=bob+secret&Book=BOOK&Page=1";
    const std::string utf8Page = library.AsUtf8Client("GetPage", "Book=BOOK&Page=1").body;
    const std::string codePage = library.AsCodePageClient("GetPage", "Book=BOOK&Page=1").body;
    ASSERT_EQ(CharactersOf(utf8Page, true, 0, 6), "Привет");
    ASSERT_EQ(CharactersOf(codePage, false, 17, 21), "Caf\xE9");

    ASSERT_EQ(
        library.AsUtf8Client("SetHighlightedText", place, "0,6,Привет@@13,16,日本語@@\r\n").status,
        200u);
    const HttpAnswer read = library.AsCodePageClient("GetHighlightedText", place);
    EXPECT_EQ(read.body, Marks("0,6,######@@13,16,###@@\r\n"));
    EXPECT_EQ(CharactersOf(codePage, false, 0, 6), Marks("######"));
    EXPECT_EQ(CharactersOf(codePage, false, 13, 16), Marks("###"));

    ASSERT_EQ(library
                  .AsCodePageClient("SetHighlightedText", place,
                                    "17,21,Caf\xE9@@22,24,\x80"
                                    "5@@")
                  .status,
              200u);
    EXPECT_EQ(library.AsUtf8Client("GetHighlightedText", place).body, "17,21,Café@@22,24,€5@@\r\n");
    EXPECT_EQ(CharactersOf(utf8Page, true, 17, 21), "Café");
    EXPECT_EQ(CharactersOf(utf8Page, true, 22, 24), "€5");
    // A record's text is checked on its characters: a comma is refused in
    // either form, and a malformed upload of the UTF-8 client is 400.
    EXPECT_EQ(library.AsUtf8Client("SetHighlightedText", place, "0,6,При,вет@@").status, 400u);
    EXPECT_EQ(library.AsUtf8Client("SetHighlightedText", place, "17,21,Caf\xE9@@").status, 400u);
    EXPECT_EQ(library.AsUtf8Client("GetHighlightedText", place).body, "17,21,Café@@22,24,€5@@\r\n");
}

TEST_P(NegotiatedWrites, NotesReadBackThroughTheOtherClient) {
    const UnicodeLibrary& library = *Use(GetParam());
    const std::string picture = "UserName=bob&Password=bob+secret&Book=BOOK&Page=1&Index=2";
    ASSERT_EQ(library.AsCodePageClient("AddNote", picture, "R\xE9sum\xE9 \x80\x85\r\n+%").status,
              200u);
    EXPECT_EQ(library.AsUtf8Client("GetNote", picture).body, "Résumé €…\r\n+%");
    ASSERT_EQ(library.AsUtf8Client("ReplaceNote", picture, "Заметка 日本 – Résumé").status, 200u);
    EXPECT_EQ(library.AsCodePageClient("GetNote", picture).body,
              Marks("####### ## \x96 R\xE9sum\xE9"));
    EXPECT_EQ(library.AsUtf8Client("GetNote", picture).body, "Заметка 日本 – Résumé");
    EXPECT_EQ(library.AsUtf8Client("ReplaceNote", picture, "R\xE9sum\xE9").status, 400u);
}

} // namespace
} // namespace ulklibrary
