/*
 * Supplies the fixed conversation that the recorded-reply tests hold with the server, and the EPUB
 * that part of it asks about. Two small helpers turn a command, a query and, for a POST, a text
 * into one table row, and the table is built once and shared by reference. Book numbers and logins
 * stand in the rows as placeholders in braces, which the test fills in once its library exists.
 * Rows are sent from top to bottom against one library, so later rows rely on what earlier ones
 * stored, deleted or got refused. The EPUB's text is matched to the search and index rows, so the
 * two have to change together.
 */
#include "RecordedRequests.h"

#include "tests/server/support/EpubFixture.h"
#include "tests/server/support/TestHttpClient.h"

namespace ulklibrary::test {

namespace {

// Ends in a question mark because the command comes first and its arguments follow a second one.
// The UTF-8 test looks for that second question mark to find where the arguments begin.
const std::string kDll = "/ULKLibrary.dll?";

// Get("HomePage", "GetPage", "Book=0&Page=0") yields the target
// /ULKLibrary.dll?GetPage?Book=0&Page=0. An empty query drops the second question mark as well.
// The name becomes the recording's file name, so it must be unique in the table and valid in a
// path.
RecordedRequest Get(std::string name, const std::string& command, const std::string& query) {
    return {std::move(name), "GET", kDll + command + (query.empty() ? "" : "?" + query), {}};
}

// text is the note or the highlights in Windows-1252, as the reader sends them.
RecordedRequest Post(std::string name, const std::string& command, const std::string& query,
                     const std::string& text) {
    // The header value is set even when the text is empty, so AddNoteEmpty still sends an X-Text
    // line. Rows that need a POST without that header, or with a malformed one, build their
    // RecordedRequest directly.
    return {std::move(name), "POST", kDll + command + "?" + query, XTextHeader(text)};
}

// The trailing ampersand lets Page and Text follow directly. Searches that vary one of these three
// settings spell out all of them instead.
const std::string kFindIn = "Range=0&Case=0&Word=0&";

// Texts are Windows-1252 bytes written as \x escapes, which take in every hex digit that follows.
// That is why ReplaceNoteCarrow splits its literal between \x93 and "again": joined, the escape
// would read as \x93a, too large for a char.
std::vector<RecordedRequest> MakeRequests() {
    // The numbers are known only after the import, so the test replaces these marks just before
    // sending. They also pass unchanged through the UTF-8 rewrite, which re-encodes only the
    // values of UserName, Password and Text; {ALICE} has no equals sign and is copied as it is.
    const std::string carrow = "Book={CARROW}";
    const std::string epub = "Book={EPUB}";
    const std::string alice = "{ALICE}";
    const std::string bob = "{BOB}";
    // The number of rows using this matters: three come before ConnectFourthFailure, which makes
    // that one the fourth. Another row with it further up would move the point where the back-off
    // starts and change later replies.
    const std::string wrong = "UserName=alice&Password=guess";
    // One picture carries the whole life of a note: none yet, added, read, replaced, read,
    // deleted, gone. Those rows must keep their order.
    const std::string lens = alice + "&" + carrow + "&Page=7&Index=2";
    // The note stored here is not deleted, because the last row of the table reads it again after
    // alice's name has been throttled.
    const std::string epubPicture = alice + "&" + epub + "&Page=1&Index=1";
    // New rows belong after whatever they depend on and before the closing throttle rows. The
    // test's clock stands still, so a back-off once started does not run out, and a later login
    // check for alice could be answered differently. The rows for bob come after alice's writes so
    // that they show whether her highlights and notes appear to him.
    return {
        Get("ConnectAccepted", "Connect", alice),
        Get("ConnectSecondUser", "Connect", bob),
        Get("ConnectWrongPassword", "Connect", wrong),
        Get("ConnectWithoutPassword", "Connect", "UserName=alice"),

        Get("HomePage", "GetPage", "Book=0&Page=0"),
        Get("ContentsCarrow", "GetContents", carrow),
        Get("ContentsEpub", "GetContents", epub),
        Get("ContentsOfBookZero", "GetContents", "Book=0"),
        Get("ContentsOfNoBook", "GetContents", "Book=999"),
        Get("PageCarrowTitle", "GetPage", carrow + "&Page=0"),
        Get("PageCarrowQuotes", "GetPage", carrow + "&Page=5"),
        Get("PageCarrowCafe", "GetPage", carrow + "&Page=16"),
        Get("PageEpubTitle", "GetPage", epub + "&Page=0"),
        Get("PageEpubChapterOne", "GetPage", epub + "&Page=1"),
        Get("PageEpubChapterTwo", "GetPage", epub + "&Page=2"),
        Get("PageBeyondTheEnd", "GetPage", carrow + "&Page=21"),
        Get("PageOfBookZero", "GetPage", "Book=0&Page=1"),
        Get("PageNotANumber", "GetPage", carrow + "&Page=x"),

        Get("HighlightsNoneYet", "GetHighlightedText", alice + "&" + carrow + "&Page=16"),
        Post("SetHighlightsCarrow", "SetHighlightedText", alice + "&" + carrow + "&Page=16",
             "120,129,Caf\xE9 Ros\xE9@@40,52,\x93quoted\x94 \x96 dash@@\r\n"),
        Get("HighlightsCarrow", "GetHighlightedText", alice + "&" + carrow + "&Page=16"),
        Get("HighlightsOfAnotherUser", "GetHighlightedText", bob + "&" + carrow + "&Page=16"),
        Post("SetHighlightsEpub", "SetHighlightedText", alice + "&" + epub + "&Page=1",
             "4,9,na\xEFve \x80 5\x85@@"),
        Get("HighlightsEpub", "GetHighlightedText", alice + "&" + epub + "&Page=1"),
        Post("SetHighlightsMalformed", "SetHighlightedText", alice + "&" + carrow + "&Page=16",
             "12,40\r\n"),
        Post("SetHighlightsOfTheHomePage", "SetHighlightedText", alice + "&Book=0&Page=0",
             "1,2,@@"),
        Get("HighlightsWrongPassword", "GetHighlightedText", wrong + "&" + carrow + "&Page=16"),

        Get("FindHighLetter", "Find", carrow + "&" + kFindIn + "Page=0&Text=Caf%E9"),
        Get("FindHighLettersOfEitherCase", "Find",
            carrow + "&" + kFindIn + "Page=0&Text=CAF%C9+ROS%C9"),
        Get("FindHighLetterMatchCase", "Find",
            carrow + "&Range=0&Case=1&Word=0&Page=0&Text=caf%C9"),
        Get("FindCurlyQuote", "Find", carrow + "&" + kFindIn + "Page=0&Text=%93curly+quotes%94"),
        Get("FindWholeWord", "Find", carrow + "&Range=0&Case=0&Word=1&Page=1&Text=anvil"),
        Get("FindWholeWordRefusesParts", "Find",
            carrow + "&Range=0&Case=0&Word=1&Page=1&Text=anvi"),
        Get("FindNoRangeChecked", "Find", carrow + "&Range=-1&Case=0&Word=0&Page=16&Text=keeper"),
        Get("FindCurrentPage", "Find", carrow + "&Range=1&Case=0&Word=0&Page=16&Text=ros%E9"),
        Get("FindCurrentChapter", "Find", carrow + "&Range=3&Case=0&Word=0&Page=6&Text=lens"),
        Get("FindNotesNeverSearched", "Find", carrow + "&Range=2&Case=0&Word=0&Page=0&Text=the"),
        Get("FindBadRange", "Find", carrow + "&Range=9&Case=0&Word=0&Page=0&Text=the"),
        Get("FindEpubEuro", "Find", epub + "&" + kFindIn + "Page=0&Text=%80+5"),
        Get("FindEpubUpperCaseLetters", "Find", epub + "&" + kFindIn + "Page=0&Text=%C9T%C9"),
        Get("FindEpubDash", "Find", epub + "&" + kFindIn + "Page=1&Text=%97"),
        Get("FindInBookZero", "Find", "Book=0&" + kFindIn + "Page=0&Text=the"),

        Get("IndexHighLetter", "GetIndexWord", carrow + "&Text=Caf%E9"),
        Get("IndexHighLetterUpperCase", "GetIndexWord", carrow + "&Text=CAF%C9"),
        Get("IndexQuoteInWord", "GetIndexWord", carrow + "&Text=bull%92s-eye"),
        Get("IndexTwoRows", "GetIndexWord", carrow + "&Text=+keeper+"),
        Get("IndexEpubHighLetter", "GetIndexWord", epub + "&Text=%E9t%E9"),
        Get("IndexNoSuchWord", "GetIndexWord", carrow + "&Text=zebra"),

        Get("NoteNoneYet", "GetNote", lens),
        Post("AddNoteCarrow", "AddNote", lens, "Caf\xE9 \x80 5, \x93lens\x94\r\nline two\t+%"),
        Get("NoteCarrow", "GetNote", lens),
        Get("PictureHeadersWithNote", "GetPictureHeaders", alice + "&" + carrow + "&Page=7"),
        Get("PictureHeadersOfAnotherUser", "GetPictureHeaders", bob + "&" + carrow + "&Page=7"),
        Post("ReplaceNoteCarrow", "ReplaceNote", lens,
             "R\xE9vis\xE9 \x93"
             "again\x94 \x80\x80"),
        Get("NoteCarrowReplaced", "GetNote", lens),
        Post("AddNoteEpub", "AddNote", epubPicture, "\xE9\x80\x93\x94\x96\x97\x85\xFF"),
        Get("NoteEpub", "GetNote", epubPicture),
        Get("DeleteNoteCarrow", "DeleteNote", lens),
        Get("NoteCarrowDeleted", "GetNote", lens),
        Get("PictureHeadersAfterDelete", "GetPictureHeaders", alice + "&" + carrow + "&Page=7"),
        Post("AddNoteEmpty", "AddNote", lens, ""),
        Get("NoteNoSuchPicture", "GetNote", alice + "&" + carrow + "&Page=7&Index=9"),
        Get("NoteWrongPassword", "GetNote", wrong + "&" + carrow + "&Page=7&Index=1"),

        Get("PictureHeadersOtherType", "GetPictureHeaders", alice + "&" + carrow + "&Page=11"),
        Get("PictureHeadersNone", "GetPictureHeaders", alice + "&" + carrow + "&Page=3"),
        Get("PictureHeadersEpub", "GetPictureHeaders", alice + "&" + epub + "&Page=1"),
        Get("SmallPictureCarrow", "GetSmallPicture", carrow + "&Page=0&Index=1"),
        Get("LargePictureCarrow", "GetLargePicture", carrow + "&Page=0&Index=1"),
        Get("SmallPictureOfOtherType", "GetSmallPicture", carrow + "&Page=11&Index=2"),
        Get("LargePictureOfOtherType", "GetLargePicture", carrow + "&Page=11&Index=2"),
        Get("SmallPictureEpub", "GetSmallPicture", epub + "&Page=1&Index=1"),
        Get("LargePictureEpub", "GetLargePicture", epub + "&Page=1&Index=1"),
        Get("PictureNone", "GetLargePicture", carrow + "&Page=3&Index=1"),

        RecordedRequest{"PathOtherThanTheLibrary", "GET", "/index.html", {}},
        Get("UnknownCommand", "Format", "Disk=C"),
        Get("ArgumentTwice", "GetPage", "Book=0&Book=0&Page=0"),
        Get("BrokenEscape", "GetIndexWord", carrow + "&Text=%G1"),
        RecordedRequest{"XTextOfWrongLength", "POST", kDll + "AddNote?" + lens, "5,ab"},
        Get("PostCommandAsGet", "AddNote", lens),
        RecordedRequest{"GetCommandAsPost", "POST", kDll + "GetPage?Book=0&Page=0", {}},
        RecordedRequest{"OtherMethod", "PUT", kDll + "GetPage?Book=0&Page=0", {}},
        // The fourth failure of alice's name holds the next check back.
        Get("ConnectFourthFailure", "Connect", wrong),
        Get("ConnectThrottled", "Connect", wrong),
        Get("ThrottledNameStillReadsWhenRemembered", "GetNote", epubPicture),
    };
}

} // namespace

const std::vector<RecordedRequest>& RecordedRequests() {
    // Built on the first call, not at program start, because it reads kDll and kFindIn, which must
    // be constructed before it. The reference stays valid until the program ends.
    static const std::vector<RecordedRequest> requests = MakeRequests();
    return requests;
}

// Unlike the request texts, these literals are UTF-8, as the EPUB's files need. Keep to characters
// that Windows-1252 also has, since the UTF-8 test converts each text reply to that code page and
// back and expects no loss.
void WriteRecordedEpub(const std::filesystem::path& file) {
    EpubFixture epub;
    // A reference, so both replacements edit the fixture's package in place. The lengths 16 and 10
    // are those of the searched phrases; if the fixture no longer held one of them, find would
    // return npos and replace would throw std::out_of_range.
    std::string& package = epub.files["OEBPS/content.opf"];
    package.replace(package.find("The Fixture Book"), 16, "Crème Brûlée – a “fixture”");
    package.replace(package.find("Ann Writer"), 10, "Zoë Ångström");
    // The nested entry points at #section, which has to match the id of the h2 in chapter one
    // below.
    epub.files["OEBPS/nav.xhtml"] = EpubFixture::Xhtml(
        "<nav epub:type=\"toc\"><ol>"
        "<li><a href=\"text/ch1.xhtml\">Première partie</a>"
        "<ol><li><a href=\"text/ch1.xhtml#section\">Été à Paris</a></li></ol></li>"
        "<li><a href=\"text/ch2.xhtml\">Zweiter Teil — Straße</a></li></ol></nav>",
        "Contents");
    // Several rows search for this wording. FindEpubEuro sends %80+5, which decodes to "€ 5" and
    // matches "costs € 5…" but not the caption's "5 €"; the index row's %E9t%E9 is "été".
    epub.files["OEBPS/text/ch1.xhtml"] = EpubFixture::Xhtml(
        "<h1>Première partie</h1>\n"
        "<p>A <b>naïve</b> café costs € 5… or “so” they say, ‘quietly’ – at the Café Rosé.</p>\n"
        "<h2 id=\"section\">Été à Paris</h2>\n"
        "<p>ÉTÉ and été; Ærø, Ñandú, Øresund, ½ × ¾, © 2024 ° ±.</p>\n"
        "<figure><img src=\"../images/red.png\" alt=\"\"/>"
        "<figcaption>Le café, “noir” – 5 €</figcaption></figure>");
    // FindEpubDash looks for %97, the em dash. It occurs in this chapter's heading and first
    // paragraph, while chapter one has only en dashes (%96), so swapping the dashes would change
    // what that search finds.
    epub.files["OEBPS/text/ch2.xhtml"] =
        EpubFixture::Xhtml("<h1>Zweiter Teil — Straße</h1>\n<p>Müller’s Grüße — über Öl.</p>\n"
                           "<p>Déjà vu, señor; „quoted“ &amp; «guillemets».</p>");
    epub.Write(file);
}

} // namespace ulklibrary::test
