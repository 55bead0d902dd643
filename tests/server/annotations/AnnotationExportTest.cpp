// Exporting a user's highlights and notes, as Markdown and as Web Annotation
// JSON.
#include "server/annotations/AnnotationExport.h"

#include "server/annotations/HighlightAnchoring.h"
#include "server/store/Database.h"
#include "tests/server/support/TestLibrary.h"
#include "text/Windows1252.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/wait.h>

namespace ulklibrary {
namespace {

// Annotations go from the store through CollectAnnotations into an AnnotationSet, which
// AnnotationsMarkdown and AnnotationsJson turn into text; these tests check each stage and the
// export command that runs them on a database. The fixture puts highlights and notes of two users
// on one book, so a test can also look for what must not leak from one user to the other. Tests
// about escaping, headings or ids mostly fill an AnnotationSet by hand, which lets text reach the
// two writers without a store in between. Where the expected Markdown is compared whole, a changed
// blank line fails the test too.
class AnnotationExport : public testing::Test {
protected:
    // The seed data is shared by the tests below, which depend on its counts: alice has three
    // highlights and one note, bob one of each. A record is start, end and text, divided by commas
    // and closed by @@. The two on page 1 are stored with the later offset first, so their order
    // in the export has to come from sorting.
    AnnotationExport() {
        LibraryStore& store = library_.Store();
        const std::int64_t alice = store.FindUser("alice")->id;
        const std::int64_t bob = store.FindUser("bob")->id;
        const int book = library_.SmallBook();
        // The second record came without its text: the page gives it.
        store.SetHighlights(alice, book, 1, "4,9,quick@@0,7,@@");
        store.SetHighlights(alice, book, 3, "4,7,dog@@");
        // The quotes and the line feed exercise both writers: JSON has to escape them, while
        // Markdown has to begin the second line with its own quote mark.
        store.StoreNote(alice, book, 1, 1, "A \"red\" note\nover two lines");
        store.SetHighlights(bob, book, 1, "10,15,brown@@");
        store.StoreNote(bob, book, 1, 2, "bob's own");
    }

    // Reads the store anew at each call, so a test may add annotations first and then collect.
    // Without a book the export is not limited to one.
    AnnotationSet Collect(const std::string& user, std::optional<int> book = std::nullopt) {
        return CollectAnnotations(library_.Store(), library_.DatabasePath(), user, book);
    }

    // GoogleTest builds a new fixture object for each test, so what one test stores here is not
    // seen by the next.
    test::TestLibrary library_;
};

// Follows the seeded records into the AnnotationSet. The size checks are ASSERTs because the lines
// after them index into those vectors.
TEST_F(AnnotationExport, GathersOneUsersHighlightsAndNotesWithTheirPlaces) {
    const AnnotationSet annotations = Collect("alice");
    ASSERT_EQ(annotations.books.size(), 1u);
    const AnnotationSet::Book& book = annotations.books[0];
    EXPECT_EQ(book.title, "The Small Book");
    ASSERT_EQ(book.highlights.size(), 3u);
    EXPECT_EQ(book.highlights[0].text, "Chapter"); // in offset order, from the page
    EXPECT_EQ(book.highlights[1].text, "quick");
    EXPECT_EQ(book.highlights[1].chapter, "Chapter One");
    EXPECT_EQ(book.highlights[2].page, 3);
    EXPECT_EQ(book.highlights[2].chapter, "Chapter Two");
    ASSERT_EQ(book.notes.size(), 1u); // not bob's
    EXPECT_EQ(book.notes[0].caption, "Red box");
    EXPECT_EQ(book.notes[0].picture, 1);

    // An unknown user or book is an error for the caller, not an empty export.
    EXPECT_THROW(Collect("nobody"), StoreError);
    EXPECT_THROW(Collect("alice", library_.SmallBook() + 1000), StoreError);
}

TEST_F(AnnotationExport, WritesMarkdownForPeople) {
    const std::string markdown = AnnotationsMarkdown(Collect("alice"));
    // Every block brings its own blank line in front. A chapter heading is written once for all
    // that stands under it, and the note of page 1 follows both highlights of that page.
    EXPECT_EQ(markdown,
              "# Highlights and notes of alice\n"
              "\n## The Small Book, by Test Author (book 1)\n"
              "\n### Chapter One\n"
              "\nPage 1, highlight:\n> Chapter\n"
              "\nPage 1, highlight:\n> quick\n"
              "\nPage 1, note on picture 1 (Red box):\n> A \"red\" note\n> over two lines\n"
              "\n### Chapter Two\n"
              "\nPage 3, highlight:\n> dog\n");
    EXPECT_NE(AnnotationsMarkdown(Collect("bob")).find("> brown"), std::string::npos);
}

TEST_F(AnnotationExport, WritesWebAnnotationJsonForTools) {
    const std::string json = AnnotationsJson(Collect("alice"));
    // Searching backwards from position 0 can match only at the very start, so this checks how the
    // document begins.
    EXPECT_EQ(json.rfind("{\"@context\":[\"http://www.w3.org/ns/anno.jsonld\"", 0), 0u);
    EXPECT_NE(json.find("\"type\":\"AnnotationCollection\""), std::string::npos);
    // Three highlights and one note of alice. Counting bob's annotations as well would give 6.
    EXPECT_NE(json.find("\"total\":4"), std::string::npos);
    EXPECT_NE(json.find("\"motivation\":\"highlighting\""), std::string::npos);
    // The end offset is exclusive: 9 - 4 is the five letters of "quick". The stored offsets appear
    // unchanged in the position selector, and the quote selector follows it directly.
    EXPECT_NE(json.find("{\"type\":\"TextPositionSelector\",\"start\":4,\"end\":9},"
                        "{\"type\":\"TextQuoteSelector\",\"exact\":\"quick\",\"prefix\":"),
              std::string::npos);
    EXPECT_NE(json.find("\"body\":{\"type\":\"TextualBody\",\"value\":\"A \\\"red\\\" note\\nover "
                        "two lines\",\"format\":\"text/plain\"}"),
              std::string::npos)
        << json;
    EXPECT_NE(json.find("\"type\":\"Image\",\"label\":\"Red box\""), std::string::npos);
    EXPECT_EQ(json.find("\"exact\":\"brown\""), std::string::npos); // bob's
    // Brackets and braces balance outside strings: the document is whole.
    int depth = 0;
    // Brackets count only outside strings, because a note or title may hold them as plain text.
    bool inString = false;
    for (std::size_t i = 0; i < json.size(); ++i) {
        if (inString) {
            // A backslash takes the next character with it, so an escaped quote does not end the
            // string.
            if (json[i] == '\\')
                ++i;
            else if (json[i] == '"')
                inString = false;
        } else if (json[i] == '"') {
            inString = true;
        } else if (json[i] == '{' || json[i] == '[') {
            ++depth;
        } else if (json[i] == '}' || json[i] == ']') {
            // The comparison sees the depth before it is lowered, so a closing bracket with
            // nothing open fails here at once, even if a later opening one would bring the total
            // back to 0.
            EXPECT_GT(depth--, 0);
        }
    }
    EXPECT_EQ(depth, 0);
    // A string left open would hide the brackets after it from the count, so the end must lie
    // outside any string.
    EXPECT_FALSE(inString);
}

// A text a reader typed or a book held, as each format writes it: in
// Markdown as a note's quoted text and as its picture's caption, in JSON as
// the note's value.
struct HostileText {
    // Becomes the last part of the test's name, where GoogleTest takes only letters, digits and
    // underscores, and must be unique in the table.
    const char* name;
    std::string text;
    // Includes the "> " before each line and the line feed after the last. A text that itself ends
    // in a line feed therefore gives one more line with an empty quote.
    std::string quoted;  // the Markdown quote, every line
    // Line ends become blanks here, since the caption stands in parentheses on one line. A
    // carriage return with its line feed counts as one end: "one\r\ntwo" gives "one two".
    std::string caption; // within the note's line
    // Controls are kept as escapes instead of being replaced as in Markdown. Only bytes that are
    // not UTF-8 turn into U+FFFD.
    std::string json;    // the JSON string, quotes and all
};

// GoogleTest finds this through the argument's namespace, so it must stay beside the type.
// Printing the name alone keeps the control characters of the row off the terminal.
void PrintTo(const HostileText& c, std::ostream* out) {
    *out << c.name;
}

class ExportedText : public testing::TestWithParam<HostileText> {
protected:
    // Puts the same text in the note and its caption, so one row tests both places. The book gets
    // no author, which is why the expected heading has no ", by" part.
    static AnnotationSet WithNote(const std::string& text) {
        AnnotationSet annotations;
        annotations.user = "alice";
        AnnotationSet::Book book;
        book.id = 1;
        book.title = "Book";
        AnnotationSet::Note note;
        note.book = 1;
        note.page = 2;
        note.picture = 1;
        note.caption = text;
        note.text = text;
        note.chapter = "One";
        book.notes.push_back(note);
        annotations.books.push_back(book);
        return annotations;
    }
};

TEST_P(ExportedText, KeepsItsPlaceAndNoControlCharacter) {
    const HostileText& c = GetParam();
    const AnnotationSet annotations = WithNote(c.text);
    // The whole document is compared, so text that broke out of its quote or its parentheses and
    // added a line would be noticed.
    EXPECT_EQ(AnnotationsMarkdown(annotations), "# Highlights and notes of alice\n"
                                                "\n## Book (book 1)\n"
                                                "\n### One\n"
                                                "\nPage 2, note on picture 1 (" +
                                                    c.caption + "):\n" + c.quoted);
    const std::string json = AnnotationsJson(annotations);
    EXPECT_NE(json.find("\"value\":" + c.json + ",\"format\""), std::string::npos) << json;
    // The closing brace right after the label shows that the caption ends there and has not
    // spilled into further members.
    EXPECT_NE(json.find("\"label\":" + c.json + "}"), std::string::npos) << json;
}

// Every C0 control but tab and line feed, and DEL.
std::string C0AndDel() {
    std::string text;
    // Starts at 1, so NUL is left out. The "a" before each control shows whether one was replaced
    // or dropped. Controls 1 to 8 give eight replacements, 11 and 12 give blanks, 13 ends the
    // line, and the eighteen from 14 to 31 with DEL give the nineteen on the second line.
    for (char c = 1; c < 0x20; ++c)
        if (c != '\t' && c != '\n')
            text += std::string("a") + c;
    // The "b" is a literal of its own because a hex escape takes every hex digit that follows:
    // "\x7Fb" would be read as one number.
    return text + "a\x7F" + "b";
}

// Markdown writes one for each control character it does not print, even when that character has
// two bytes. Malformed input gets one for each byte, so the three bytes ED A0 80 give three.
const std::string kBad = "\xEF\xBF\xBD"; // U+FFFD

std::string Times(const std::string& text, int count) {
    std::string repeated;
    for (int i = 0; i < count; ++i)
        repeated += text;
    return repeated;
}

// Markdown escapes by position. Marks such as # and > get a backslash wherever they stand, but -,
// +, =, and the point or parenthesis after a number only where they would open a line. So "12.
// one" becomes "12\. one" in the quote, yet stays as it is in the caption, where the lines are
// joined, and "3.5 + 4 = 7.5" is never touched. Some literals are split after a hex escape so that
// the digits following it are not read as part of it.
INSTANTIATE_TEST_SUITE_P(
    Table, ExportedText,
    testing::Values(
        HostileText{"Plain", "A \"red\" note, (fine): 3.5 + 4 = 7.5! caf\xC3\xA9 - ok",
                    "> A \"red\" note, (fine): 3.5 + 4 = 7.5! caf\xC3\xA9 - ok\n",
                    "A \"red\" note, (fine): 3.5 + 4 = 7.5! caf\xC3\xA9 - ok",
                    "\"A \\\"red\\\" note, (fine): 3.5 + 4 = 7.5! caf\xC3\xA9 - ok\""},
        HostileText{"Escape", "red\x1B[31m alert\x1B]0;title\x07",
                    "> red" + kBad + "\\[31m alert" + kBad + "\\]0;title" + kBad + "\n",
                    "red" + kBad + "\\[31m alert" + kBad + "\\]0;title" + kBad,
                    "\"red\\u001b[31m alert\\u001b]0;title\\u0007\""},
        // CR is a line end; VT and FF are blanks.
        HostileText{"EveryC0ControlAndDel", C0AndDel(),
                    "> " + Times("a" + kBad, 8) + "a a a\n> " + Times("a" + kBad, 19) + "b\n",
                    Times("a" + kBad, 8) + "a a a " + Times("a" + kBad, 19) + "b",
                    "\"a\\u0001a\\u0002a\\u0003a\\u0004a\\u0005a\\u0006a\\u0007a\\u0008a\\u000ba"
                    "\\u000ca\\ra\\u000ea\\u000fa\\u0010a\\u0011a\\u0012a\\u0013a\\u0014a\\u0015a"
                    "\\u0016a\\u0017a\\u0018a\\u0019a\\u001aa\\u001ba\\u001ca\\u001da\\u001ea"
                    "\\u001fa\\u007fb\""},
        // U+009B is the one-byte form of ESC [.
        HostileText{"C1Control",
                    "x\xC2\x9B"
                    "31my \xC2\x85next",
                    "> x" + kBad + "31my " + kBad + "next\n", "x" + kBad + "31my " + kBad + "next",
                    "\"x\\u009b31my \\u0085next\""},
        HostileText{"NotUtf8",
                    "x\x9B"
                    "31m \xC0\xAF \xED\xA0\x80 \xE2\x82",
                    "> x" + kBad + "31m " + kBad + kBad + " " + kBad + kBad + kBad + " " + kBad +
                        kBad + "\n",
                    "x" + kBad + "31m " + kBad + kBad + " " + kBad + kBad + kBad + " " + kBad +
                        kBad,
                    "\"x" + kBad + "31m " + kBad + kBad + " " + kBad + kBad + kBad + " " + kBad +
                        kBad + "\""},
        HostileText{"LoneCarriageReturn", "end\rstart", "> end\n> start\n", "end start",
                    "\"end\\rstart\""},
        HostileText{"CarriageReturnLineFeed", "one\r\ntwo\r\n\r\nthree",
                    "> one\n> two\n> \n> three\n", "one two  three",
                    "\"one\\r\\ntwo\\r\\n\\r\\nthree\""},
        HostileText{"Html", "<b>bold</b> &amp; <script>x</script><!-- c -->",
                    "> \\<b\\>bold\\</b\\> \\&amp; \\<script\\>x\\</script\\>\\<!-- c --\\>\n",
                    "\\<b\\>bold\\</b\\> \\&amp; \\<script\\>x\\</script\\>\\<!-- c --\\>",
                    "\"<b>bold</b> &amp; <script>x</script><!-- c -->\""},
        HostileText{"LinesThatWouldBeStructure",
                    "first\n# heading\n- item\n+ item\n12. one\n3) two\n> quote\n---\n===\n"
                    "    indented\n",
                    "> first\n> \\# heading\n> \\- item\n> \\+ item\n> 12\\. one\n> 3\\) two\n"
                    "> \\> quote\n> \\---\n> \\===\n>     indented\n> \n",
                    "first \\# heading - item + item 12. one 3) two \\> quote --- ===     "
                    "indented ",
                    "\"first\\n# heading\\n- item\\n+ item\\n12. one\\n3) two\\n> quote\\n---\\n"
                    "===\\n    indented\\n\""},
        HostileText{"InlineMarks", "*star* _under_ [link](x) ![i](y) `code` ~del~ a|b \\ #",
                    "> \\*star\\* \\_under\\_ \\[link\\](x) !\\[i\\](y) \\`code\\` \\~del\\~ "
                    "a\\|b \\\\ \\#\n",
                    "\\*star\\* \\_under\\_ \\[link\\](x) !\\[i\\](y) \\`code\\` \\~del\\~ a\\|b "
                    "\\\\ \\#",
                    "\"*star* _under_ [link](x) ![i](y) `code` ~del~ a|b \\\\ #\""},
        HostileText{"LineSeparators",
                    "a\xE2\x80\xA8"
                    "b\xE2\x80\xA9"
                    "c\tTab",
                    "> a\xE2\x80\xA8"
                    "b\xE2\x80\xA9"
                    "c\tTab\n",
                    "a\xE2\x80\xA8"
                    "b\xE2\x80\xA9"
                    "c\tTab",
                    "\"a\\u2028b\\u2029c\\tTab\""}),
    [](const testing::TestParamInfo<HostileText>& info) { return std::string(info.param.name); });

// Covers the fields that WithNote leaves harmless or empty: user, title, author, chapter and
// annotations without a place. Each has to stay on the one line it is written on.
TEST_F(AnnotationExport, NamesAndHeadingsStayOnTheirLine) {
    AnnotationSet annotations;
    annotations.user = "al\x1B[2Jice";
    AnnotationSet::Book book;
    book.id = 3;
    // The line feed becomes a blank and the # is escaped, so the title cannot start a heading of
    // its own.
    book.title = "Title\n# Injected";
    book.author = "<img src=x>";
    AnnotationSet::Highlight highlight;
    highlight.page = 1;
    highlight.text = "word";
    highlight.chapter = "Ch\rapter";
    book.highlights.push_back(highlight);
    AnnotationSet::Unplaced kept;
    // Selects the note form of an unplaced entry, which names the picture and its caption.
    kept.note = true;
    kept.page = 4;
    kept.picture = 2;
    // In the body a lone carriage return starts a new quoted line, while the one in the chapter
    // name above turns into a blank.
    kept.text = "old\rnote";
    kept.caption = "cap)\n(tion";
    book.unplaced.push_back(kept);
    annotations.books.push_back(book);
    EXPECT_EQ(AnnotationsMarkdown(annotations),
              "# Highlights and notes of al\xEF\xBF\xBD\\[2Jice\n"
              "\n## Title \\# Injected, by \\<img src=x\\> (book 3)\n"
              "\n### Ch apter\n"
              "\nPage 1, highlight:\n> word\n"
              "\n### Not placed in the new edition\n"
              "\nOld page 4, note on picture 2 (cap) (tion):\n> old\n> note\n");
}

TEST_F(AnnotationExport, PrintsTheCodePagesHighCharactersButNotItsUndefinedBytes) {
    LibraryStore& store = library_.Store();
    // A note of the code page as the store keeps it (UTF-8, as schema step
    // 4 -> 5 converted it): the euro sign and curly quotes are letters of the
    // text; 0x81, 0x8D, 0x8F, 0x90 and 0x9D stood for nothing and are C1
    // controls now.
    store.StoreNote(store.FindUser("bob")->id, library_.SmallBook(), 1, 1,
                    windows1252::ToUtf8Exact("\x80 \x93q\x94 \x81\x8D\x8F\x90\x9D \x1B[0m"));
    // Five replacements for the five undefined bytes. The escape character gives a sixth, which is
    // added in the search below.
    const std::string printed = "\xE2\x82\xAC \xE2\x80\x9Cq\xE2\x80\x9D " + Times(kBad, 5) + " ";
    const AnnotationSet annotations = Collect("bob");
    // The search starts at the end of the note's heading line, so it matches only a note that
    // begins with this text. Bob's seeded note is in the same export, hence a search and not a
    // comparison of the whole.
    EXPECT_NE(AnnotationsMarkdown(annotations).find("):\n> " + printed + kBad + "\\[0m\n"),
              std::string::npos)
        << AnnotationsMarkdown(annotations);
    // JSON keeps every character, controls escaped.
    EXPECT_NE(AnnotationsJson(annotations)
                  .find("\"value\":\"\xE2\x82\xAC \xE2\x80\x9Cq\xE2\x80\x9D "
                        "\\u0081\\u008d\\u008f\\u0090\\u009d \\u001b[0m\""),
              std::string::npos)
        << AnnotationsJson(annotations);
}

TEST_F(AnnotationExport, TheCommandWritesToStdoutOrAFile) {
    const std::string db = library_.DatabasePath().string();
    const std::filesystem::path output = library_.DatabasePath().parent_path() / "out.json";
    // The parts are joined without quoting and go through a shell, so the paths must hold no
    // blanks.
    const std::string base = std::string(ULKLIBRARY_EXECUTABLE) + " export " + db + " alice";
    // Zero from std::system means that the command ran and exited with 0. The file is read only
    // after that.
    EXPECT_EQ(std::system((base + " --format json --output " + output.string()).c_str()), 0);
    std::ifstream file(output);
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_NE(text.str().find("\"exact\":\"quick\""), std::string::npos);
    const int wrongFormat = std::system((base + " --format pdf 2>/dev/null").c_str());
    // std::system returns a wait status, from which the exit code has to be taken. A wrong option
    // ends with 2 and a request that cannot be met with 1, so scripts can tell them apart.
    EXPECT_EQ(WEXITSTATUS(wrongFormat), 2);
    const int noUser = std::system(
        (std::string(ULKLIBRARY_EXECUTABLE) + " export " + db + " nobody >/dev/null 2>&1").c_str());
    EXPECT_EQ(WEXITSTATUS(noUser), 1);
}

// The text round a highlight, as other tools need it to tell one "the live
// system" of a chapter from the next: up to 32 characters (code points) of
// the page's text on each side.
struct QuoteCase {
    const char* name;
    // The page's markup. The highlight is looked up in the visible text made from it, and the
    // first match counts, so the text should occur once.
    std::string page;
    std::string text;
    // Shorter than 32 characters when the page begins sooner, and empty at its start. The suffix
    // does the same at the page's end.
    std::string prefix;
    std::string suffix;
};

class ExportedQuote : public testing::TestWithParam<QuoteCase> {};

TEST_P(ExportedQuote, CarriesThePagesTextOnBothSides) {
    const QuoteCase& row = GetParam();
    test::TestLibrary library;
    LibraryStore& store = library.Store();
    BookData book;
    book.title = "Quotes";
    // Pages count from 0, so the filler in front makes the row's page number 1, where the
    // highlight is stored.
    book.pages = {"<P>Title", row.page};
    const int id = store.AddBook(book);
    const VisibleTextMap map = MapVisibleText(row.page);
    // This is a byte position in the visible text. Highlights are stored in reader offsets, so
    // both ends pass through ReaderOffset, and adding the text's byte length before converting
    // gives the exclusive end.
    const std::size_t at = map.text.find(row.text);
    ASSERT_NE(at, std::string::npos);
    store.SetHighlights(store.FindUser("alice")->id, id, 1,
                        std::to_string(map.ReaderOffset(at)) + "," +
                            std::to_string(map.ReaderOffset(at + row.text.size())) + "," +
                            row.text);
    const AnnotationSet annotations =
        CollectAnnotations(store, library.DatabasePath(), "alice", id);
    ASSERT_EQ(annotations.books.size(), 1u);
    ASSERT_EQ(annotations.books[0].highlights.size(), 1u);
    const AnnotationSet::Highlight& highlight = annotations.books[0].highlights[0];
    EXPECT_EQ(highlight.prefix, row.prefix);
    EXPECT_EQ(highlight.suffix, row.suffix);
    // The row's strings are put in unescaped, which works as long as none holds a quote, a
    // backslash or a control character.
    EXPECT_NE(AnnotationsJson(annotations)
                  .find("\"exact\":\"" + row.text + "\",\"prefix\":\"" + row.prefix +
                        "\",\"suffix\":\"" + row.suffix + "\"}"),
              std::string::npos)
        << AnnotationsJson(annotations);
}

// Thirty-two letters of two bytes each, then of three.
const std::string kTwoByte = [] {
    std::string letters;
    for (int i = 0; i < 32; ++i)
        letters += "\xC4\x89"; // c with circumflex
    return letters;
}();
// Three bytes a letter makes 96 bytes, so a limit counted in bytes would cut far too early and
// within a letter.
const std::string kThreeByte = [] {
    std::string letters;
    for (int i = 0; i < 32; ++i)
        letters += "\xE6\x97\xA5"; // a CJK ideograph
    return letters;
}();

// The last row shows the limit at work. Before the highlight stand an x, 32 letters and a blank:
// the 32 characters kept are the blank and 31 letters, so substr(2) drops the first letter. After
// it the blank and 31 letters of three bytes fit, and the y does not. In the paragraph row the
// break between two paragraphs counts as one blank.
INSTANTIATE_TEST_SUITE_P(
    Table, ExportedQuote,
    testing::Values(QuoteCase{"MiddleOfAPage",
                              "<P>Only the first words go before: then the live system, "
                              "five times in its chapter, and more words after it.",
                              "the live system", "the first words go before: then ",
                              ", five times in its chapter, and"},
                    QuoteCase{"PageStart", "<P>the live system starts the page.", "the live system",
                              "", " starts the page."},
                    QuoteCase{"PageEnd", "<P>The page ends with the live system", "the live system",
                              "The page ends with ", ""},
                    QuoteCase{"AcrossAParagraph", "<P>First paragraph.<P>the live system",
                              "the live system", "First paragraph. ", ""},
                    QuoteCase{"CodePointsNotBytes",
                              "<P>x" + kTwoByte + " the live system " + kThreeByte + "y",
                              "the live system", kTwoByte.substr(2) + " ",
                              " " + kThreeByte.substr(0, 31 * 3)}),
    [](const testing::TestParamInfo<QuoteCase>& info) { return std::string(info.param.name); });

// Headings nest as the contents do, and each highlight stands under the
// deepest entry that holds it, on the same page by where its title stands.
TEST(AnnotationMarkdown, GroupsUnderTheDeepestContentsEntry) {
    test::TestLibrary library;
    LibraryStore& store = library.Store();
    BookData book;
    book.title = "Nested";
    book.pages = {"<P>Title words",
                  "<H1>Part One</H1><P>1. Start <P>alpha words <P>1.1 Detail <P>beta words",
                  "<P>gamma words <P>1.2 More <P>delta words", "<H1>Part Two</H1><P>omega words"};
    // Each entry gives its number, the number of the entry above it or 0 for none, its page and
    // its title. Entry 4 lies under 2, which lies under 1, and so gets a heading two levels deeper
    // than Part One.
    book.contents = {{1, 0, 1, "Part One"},
                     {2, 1, 1, "1. Start"},
                     {3, 2, 1, "1.1 Detail"},
                     {4, 2, 2, "1.2 More"},
                     {5, 0, 3, "Part Two"}};
    book.hasContents = true;
    const int id = store.AddBook(book);
    const std::int64_t alice = store.FindUser("alice")->id;
    // Works out the offsets from the page itself, so the pages can be reworded without counting
    // again. Each text must occur on its page, and its first occurrence is marked. All records of
    // a page are stored in one call.
    const auto mark = [&](int page, const std::vector<std::string>& texts) {
        const VisibleTextMap map = MapVisibleText(book.pages[static_cast<std::size_t>(page)]);
        std::string records;
        for (const std::string& text : texts) {
            const std::size_t at = map.text.find(text);
            records += std::to_string(map.ReaderOffset(at)) + "," +
                       std::to_string(map.ReaderOffset(at + text.size())) + "," + text + "@@";
        }
        store.SetHighlights(alice, id, page, records);
    };
    mark(0, {"Title"});
    mark(1, {"alpha", "beta"});
    mark(2, {"gamma", "delta"});
    mark(3, {"omega"});
    const std::string markdown =
        AnnotationsMarkdown(CollectAnnotations(store, library.DatabasePath(), "alice", id));
    // Pages 1 and 2 hold more than one section, so the page number alone does not decide. Beta
    // comes after the title "1.1 Detail" on its page and goes there, not under "1. Start". The
    // title page lies before every entry and gets a heading of its own.
    const std::string expected = "\n### Before the first chapter\n"
                                 "\nPage 0, highlight:\n> Title\n"
                                 "\n### Part One\n"
                                 "\n#### 1. Start\n"
                                 "\nPage 1, highlight:\n> alpha\n"
                                 "\n##### 1.1 Detail\n"
                                 "\nPage 1, highlight:\n> beta\n"
                                 "\nPage 2, highlight:\n> gamma\n" // before 1.2 on its page
                                 "\n##### 1.2 More\n"
                                 "\nPage 2, highlight:\n> delta\n"
                                 "\n### Part Two\n"
                                 "\nPage 3, highlight:\n> omega\n";
    // Searches for the chapters alone, since the lines naming the user and the book come before
    // them.
    EXPECT_NE(markdown.find(expected), std::string::npos) << markdown;
}

// What a new edition had no place for still has an id, stable and unique.
TEST(AnnotationJson, GivesUnplacedAnnotationsIds) {
    AnnotationSet annotations;
    annotations.user = "alice";
    AnnotationSet::Book book;
    book.id = 3;
    book.title = "Book";
    AnnotationSet::Unplaced highlight;
    highlight.page = 4;
    highlight.start = 5;
    highlight.end = 9;
    highlight.text = "gone";
    AnnotationSet::Unplaced note;
    note.note = true;
    note.page = 4;
    note.picture = 2;
    note.text = "a note";
    // The repeated entry would get the same id from its page and offsets, so the writer has to
    // tell the two apart.
    book.unplaced = {highlight, note, highlight}; // set aside by two editions
    annotations.books.push_back(book);
    const std::string json = AnnotationsJson(annotations);
    // The quote at the end of each id closes the JSON string, so "5-9" cannot match the start of
    // "5-9:2". The number counts entries with the same id, not places in the list: the third entry
    // is the second of its kind and gets 2.
    for (const std::string id : {"urn:ulklibrary:book:3:page:4:old:highlight:5-9\"",
                                 "urn:ulklibrary:book:3:page:4:old:picture:2:note\"",
                                 "urn:ulklibrary:book:3:page:4:old:highlight:5-9:2\""})
        EXPECT_NE(json.find("{\"id\":\"" + id + ",\"type\":\"Annotation\",\"ulk:unplaced\":true"),
                  std::string::npos)
            << id << "\n"
            << json;
}

// Two highlights of the same place (a client may store a range twice; a
// new edition may put two old highlights on one place) are two annotations
// with two ids.
TEST(AnnotationJson, GivesHighlightsOfOnePlaceTwoIds) {
    AnnotationSet annotations;
    annotations.user = "alice";
    AnnotationSet::Book book;
    book.id = 3;
    book.title = "Book";
    AnnotationSet::Highlight highlight;
    highlight.book = 3;
    highlight.page = 4;
    highlight.start = 5;
    highlight.end = 9;
    highlight.text = "twice";
    // Two equal copies, so nothing in the data itself could make their ids differ.
    book.highlights = {highlight, highlight};
    annotations.books.push_back(book);
    const std::string json = AnnotationsJson(annotations);
    // The first keeps the plain id and only the repeat is numbered. Ids of placed highlights lack
    // the "old" part, which keeps them apart from those of unplaced ones with the same page and
    // offsets.
    for (const std::string id : {"urn:ulklibrary:book:3:page:4:highlight:5-9\"",
                                 "urn:ulklibrary:book:3:page:4:highlight:5-9:2\""})
        EXPECT_NE(json.find("{\"id\":\"" + id), std::string::npos) << id << "\n" << json;
}

} // namespace
} // namespace ulklibrary
