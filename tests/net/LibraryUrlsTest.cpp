/*
 * Checks the text that goes into a request, without a server or a session: command URLs, their
 * conversion for a windows-1252 server, and the value of the X-Text header. Each table row carries
 * the input or the finished result beside the exact string expected, and one parameterized test
 * per table compares them. Callers give texts as UTF-8; conversion to the server's charset comes
 * first, then percent escaping. Because whole strings are compared, a change in argument order, in
 * the case of hex digits or in the choice of escaped characters fails a row.
 */
#include "net/LibraryUrls.h"

#include <gtest/gtest.h>
#include <ostream>

namespace {

// The formatter is called in the row itself and built keeps its result, so rows for functions with
// different parameters fit one table and one test body.
struct UrlCase {
    const char* name;
    std::string built;
    const char* expected;
};

// Shows the row's name in test listings instead of its bytes.
void PrintTo(const UrlCase& row, std::ostream* out) {
    *out << row.name;
}

// The test body needs no shared state, so the fixture adds nothing to TestWithParam.
class LibraryUrls : public testing::TestWithParam<UrlCase> {};

TEST_P(LibraryUrls, FormatsTheCommand) {
    EXPECT_EQ(GetParam().built, GetParam().expected);
}

// The plus sign shows that fields are escaped differently: login fields keep it, as in jane+doe,
// while search texts send it as %2B, as in a%2Bb%20c. Numbers are written as they are, including
// page -1. In the windows-1252 rows an already escaped URL is converted: %C3%AB becomes %EB, the
// euro sign %80, and a character the code page lacks %3F, while ASCII escapes such as %0D%0A and a
// URL without arguments come back unchanged.
INSTANTIATE_TEST_SUITE_P(
    Commands, LibraryUrls,
    testing::Values(
        UrlCase{"Connect", FormatConnectUrl("jane+doe", "se+cret"),
                "/ULKLibrary.dll?Connect?UserName=jane+doe&Password=se+cret"},
        UrlCase{"GetContents", FormatGetContentsUrl(3), "/ULKLibrary.dll?GetContents?Book=3"},
        UrlCase{"GetPage", FormatGetPageUrl(3, 12), "/ULKLibrary.dll?GetPage?Book=3&Page=12"},
        UrlCase{"GetHighlightedText", FormatGetHighlightedTextUrl("u", "p", 3, -1),
                "/ULKLibrary.dll?GetHighlightedText?UserName=u&Password=p&Book=3&Page=-1"},
        UrlCase{"SetHighlightedText", FormatSetHighlightedTextUrl("u", "p", 3, 4),
                "/ULKLibrary.dll?SetHighlightedText?UserName=u&Password=p&Book=3&Page=4"},
        UrlCase{"Find", FormatFindUrl(3, 4, "a+b c", 1, 0, 1),
                "/ULKLibrary.dll?Find?Book=3&Page=4&Text=a%2Bb%20c&Range=1&Case=0&Word=1"},
        UrlCase{"GetIndexWord", FormatGetIndexWordUrl(2, "caf\xc3\xa9"),
                "/ULKLibrary.dll?GetIndexWord?Book=2&Text=caf%C3%A9"},
        UrlCase{"GetNote", FormatGetNoteUrl("u", "p", 1, 2, 3),
                "/ULKLibrary.dll?GetNote?UserName=u&Password=p&Book=1&Page=2&Index=3"},
        UrlCase{"AddNote", FormatAddNoteUrl("u", "p", 1, 2, 3),
                "/ULKLibrary.dll?AddNote?UserName=u&Password=p&Book=1&Page=2&Index=3"},
        UrlCase{"ReplaceNote", FormatReplaceNoteUrl("u", "p", 1, 2, 3),
                "/ULKLibrary.dll?ReplaceNote?UserName=u&Password=p&Book=1&Page=2&Index=3"},
        UrlCase{"DeleteNote", FormatDeleteNoteUrl("u", "p", 1, 2, 3),
                "/ULKLibrary.dll?DeleteNote?UserName=u&Password=p&Book=1&Page=2&Index=3"},
        UrlCase{"GetPictureHeaders", FormatGetPictureHeadersUrl("u", "p", 1, 2),
                "/ULKLibrary.dll?GetPictureHeaders?UserName=u&Password=p&Book=1&Page=2"},
        UrlCase{"GetSmallPicture", FormatGetSmallPictureUrl(1, 2, 3),
                "/ULKLibrary.dll?GetSmallPicture?Book=1&Page=2&Index=3"},
        UrlCase{"GetLargePicture", FormatGetLargePictureUrl(1, 2, 3),
                "/ULKLibrary.dll?GetLargePicture?Book=1&Page=2&Index=3"},
        // Values cannot add pairs, end the query or split the request line.
        UrlCase{"LoginFieldWithQuerySyntax", FormatConnectUrl("a&Password=x", "p#?/"),
                "/ULKLibrary.dll?Connect?UserName=a%26Password%3Dx&Password=p%23%3F%2F"},
        UrlCase{"SearchTextWithLineBreakAndPercent", FormatGetIndexWordUrl(1, "x\r\n%y"),
                "/ULKLibrary.dll?GetIndexWord?Book=1&Text=x%0D%0A%25y"},
        UrlCase{"UnreservedStayAsTheyAre", FormatGetIndexWordUrl(1, "Az09-._~"),
                "/ULKLibrary.dll?GetIndexWord?Book=1&Text=Az09-._~"},
        // Texts are UTF-8; one that is not travels with U+FFFD for each bad byte.
        UrlCase{"MalformedUtf8TravelsAsReplacement", FormatGetIndexWordUrl(1, "a\xe9"),
                "/ULKLibrary.dll?GetIndexWord?Book=1&Text=a%EF%BF%BD"},
        UrlCase{"LoginFieldsInUtf8", FormatConnectUrl("\xce\x91+b", "\xe2\x82\xac"),
                "/ULKLibrary.dll?Connect?UserName=%CE%91+b&Password=%E2%82%AC"},
        // For a server that reads the code page: the text arguments only.
        UrlCase{"Windows1252LoginFields",
                UrlForWindows1252Server(FormatGetNoteUrl("Zo\xc3\xab+\xce\x91", "\xe2\x82\xac%", 1,
                                                         2, 3)),
                "/ULKLibrary.dll?GetNote?UserName=Zo%EB+%3F&Password=%80%25&Book=1&Page=2&Index=3"},
        UrlCase{"Windows1252FindText",
                UrlForWindows1252Server(FormatFindUrl(3, 4, "a+b \xe7\x8e\x8b\xc3\xa9", 1, 0, 1)),
                "/ULKLibrary.dll?Find?Book=3&Page=4&Text=a%2Bb%20%3F%E9&Range=1&Case=0&Word=1"},
        UrlCase{"Windows1252AsciiUnchanged",
                UrlForWindows1252Server(FormatGetIndexWordUrl(1, "x\r\n%y")),
                "/ULKLibrary.dll?GetIndexWord?Book=1&Text=x%0D%0A%25y"},
        UrlCase{"Windows1252WithoutQuery", UrlForWindows1252Server("/ULKLibrary.dll?Connect"),
                "/ULKLibrary.dll?Connect"}),
    [](const testing::TestParamInfo<UrlCase>& info) { return info.param.name; });

// The text is a std::string and not a pointer, so that a row can hold a zero byte.
struct XTextCase {
    const char* name;
    std::string text;
    const char* expected;
};

// Shows the row's name in test listings instead of its bytes.
void PrintTo(const XTextCase& row, std::ostream* out) {
    *out << row.name;
}

class XTextValue : public testing::TestWithParam<XTextCase> {};

// Tests the escaping step alone: the bytes are taken as they come, with no charset involved, so
// 0xE9 is one byte here and not malformed UTF-8.
TEST_P(XTextValue, IsOneLineThatDecodesToTheText) {
    EXPECT_EQ(FormatXTextBytes(GetParam().text), GetParam().expected);
}

// The number counts bytes before escaping: the four bytes of "a b " give 4 although a%20b%20 is
// eight characters long. Commas in the text stay as they are, so a reader must split at the first
// comma only, as in 9,1,2;3&4+5. The row with a zero byte passes the length 3 to the constructor,
// which would otherwise stop after the a.
INSTANTIATE_TEST_SUITE_P(
    Texts, XTextValue,
    testing::Values(XTextCase{"Plain", "note", "4,note"}, XTextCase{"Empty", "", "0,"},
                    XTextCase{"BlanksEvenAtTheEnd", "a b ", "4,a%20b%20"},
                    XTextCase{"SeveralLines", "one\r\ntwo", "8,one%0D%0Atwo"},
                    XTextCase{"PercentItself", "100%", "4,100%25"},
                    XTextCase{"TabAndHighBytes", "\t\xe9\x7f", "3,%09%E9%7F"},
                    XTextCase{"PunctuationStays", "1,2;3&4+5", "9,1,2;3&4+5"},
                    XTextCase{"ZeroByteCountsAsText", std::string("a\0b", 3), "3,a%00b"}),
    [](const testing::TestParamInfo<XTextCase>& info) { return info.param.name; });

// Adds the charset to the input, so the expected count can differ from the size of text.
struct CharsetXTextCase {
    const char* name;
    std::string text; // UTF-8, as callers give it
    ServerCharset charset;
    const char* expected;
};

// Has to be repeated for each row type, since GoogleTest picks the overload by the type of the
// parameter.
void PrintTo(const CharsetXTextCase& row, std::ostream* out) {
    *out << row.name;
}

class XTextInTheServersCharset : public testing::TestWithParam<CharsetXTextCase> {};

// N is the count of the bytes that travel, in the charset they travel in.
TEST_P(XTextInTheServersCharset, CountsAndEncodesTheBytesSent) {
    EXPECT_EQ(FormatXTextValue(GetParam().text, GetParam().charset), GetParam().expected);
}

// Alpha is two bytes in UTF-8 and the euro sign three, hence 5. The malformed row counts 4 because
// the bad byte is first replaced by the three bytes of U+FFFD. In windows-1252 alpha becomes a
// question mark, the euro sign 0x80 and the accented e 0xE9, hence 3; the question mark stays
// unescaped here, unlike in a URL.
INSTANTIATE_TEST_SUITE_P(
    Texts, XTextInTheServersCharset,
    testing::Values(
        CharsetXTextCase{"Utf8", "\xce\xb1\xe2\x82\xac", ServerCharset::Utf8, "5,%CE%B1%E2%82%AC"},
        CharsetXTextCase{"UnknownIsSentAsUtf8", "\xc3\xa9", ServerCharset::Unknown, "2,%C3%A9"},
        CharsetXTextCase{"MalformedUtf8", "a\xe9", ServerCharset::Utf8, "4,a%EF%BF%BD"},
        CharsetXTextCase{"Windows1252", "\xce\xb1\xe2\x82\xac\xc3\xa9", ServerCharset::Windows1252,
                         "3,?%80%E9"}),
    [](const testing::TestParamInfo<CharsetXTextCase>& info) { return info.param.name; });

TEST(LibraryUrlsText, NonAsciiIsSeenInTextArgumentsOnly) {
    EXPECT_FALSE(UrlHasNonAsciiText(FormatConnectUrl("anna", "pw")));
    EXPECT_TRUE(UrlHasNonAsciiText(FormatConnectUrl("anna", "p\xc3\xa9")));
    EXPECT_TRUE(UrlHasNonAsciiText(FormatFindUrl(1, 2, "\xce\xb1", 0, 0, 0)));
    // The %E9 stands in Book, which is a number and not a text argument, so an escape there does
    // not count.
    EXPECT_FALSE(UrlHasNonAsciiText("/ULKLibrary.dll?GetPage?Book=%E9&Page=1"));
}

} // namespace
