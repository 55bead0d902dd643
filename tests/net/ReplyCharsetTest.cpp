/*
 * Checks how a reply's bytes become UTF-8 text, without any connection. The first table goes from
 * a Content-Type label to a charset, and to whether the label says anything about the server's
 * charset at all. The second takes bytes in a known charset, with a flag for a reply cut at a
 * limit, and expects valid UTF-8 from them.
 */
#include "net/ReplyCharset.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>

namespace {

// The two results are separate answers: for an image the charset is still Windows1252, but
// tellsCharset is false, so callers must ask both before they conclude anything about the server.
struct LabelCase {
    const char* name;
    const char* contentType;
    ServerCharset charset;
    bool tellsCharset;
};

void PrintTo(const LabelCase& row, std::ostream* out) {
    *out << row.name;
}

class ReplyLabels : public testing::TestWithParam<LabelCase> {};

TEST_P(ReplyLabels, NameTheCharsetOfTheText) {
    EXPECT_EQ(CharsetOfContentType(GetParam().contentType), GetParam().charset);
    EXPECT_EQ(LabelTellsCharset(GetParam().contentType), GetParam().tellsCharset);
}

// Parameter names and values match in any case, with quotes or with blanks around the equals sign,
// but the value must match whole: utf-88 is not UTF-8. A text label without a charset, or no
// label, does count as telling: it means windows-1252.
INSTANTIATE_TEST_SUITE_P(
    Labels, ReplyLabels,
    testing::Values(
        LabelCase{"Utf8", "text/plain; charset=utf-8", ServerCharset::Utf8, true},
        LabelCase{"Utf8AnyCaseQuoted", "Text/Plain;CHARSET=\"UTF-8\"", ServerCharset::Utf8, true},
        LabelCase{"Utf8AfterAnotherParameter", "text/plain; format=flowed; charset = utf-8",
                  ServerCharset::Utf8, true},
        LabelCase{"Windows1252", "text/plain; charset=windows-1252", ServerCharset::Windows1252,
                  true},
        LabelCase{"NoCharset", "text/plain", ServerCharset::Windows1252, true},
        LabelCase{"NoLabelAtAll", "", ServerCharset::Windows1252, true},
        LabelCase{"NotUtf8ButLike", "text/plain; charset=utf-88", ServerCharset::Windows1252, true},
        LabelCase{"ABitmapSaysNothing", "image/bmp", ServerCharset::Windows1252, false}),
    [](const testing::TestParamInfo<LabelCase>& info) { return info.param.name; });

// When cut is true the end of received is an arbitrary place, so an unfinished last character is
// the cut's doing and not an error in the text.
struct ConversionCase {
    const char* name;
    std::string received;
    ServerCharset charset;
    bool cut;
    std::string delivered;
};

void PrintTo(const ConversionCase& row, std::ostream* out) {
    *out << row.name;
}

class ReplyTexts : public testing::TestWithParam<ConversionCase> {};

TEST_P(ReplyTexts, AreDeliveredAsValidUtf8) {
    EXPECT_EQ(ReplyTextAsUtf8(GetParam().received, GetParam().charset, GetParam().cut),
              GetParam().delivered);
}

// The bytes E2 82 at the end give two U+FFFD when the reply is complete and vanish when it was
// cut. A stray 0x82 after a letter opens no character, so even a cut reply shows it as U+FFFD.
// Windows-1252 has one byte per character, so a cut loses nothing, and 0x81, which has no
// character there, becomes U+0081. Some literals are split before the b, which would otherwise be
// read as another hex digit of the escape.
INSTANTIATE_TEST_SUITE_P(
    Texts, ReplyTexts,
    testing::Values(
        ConversionCase{"Utf8AsItIs", "\xce\xb1\xe2\x82\xac", ServerCharset::Utf8, false,
                       "\xce\xb1\xe2\x82\xac"},
        ConversionCase{"MalformedByteBecomesReplacement",
                       "a\xe9"
                       "b",
                       ServerCharset::Utf8, false,
                       "a\xef\xbf\xbd"
                       "b"},
        ConversionCase{"UncutReplyEndingInAPartialCharacter", "a\xe2\x82", ServerCharset::Utf8,
                       false, "a\xef\xbf\xbd\xef\xbf\xbd"},
        ConversionCase{"CutInsideAThreeByteCharacter", "a\xe2\x82", ServerCharset::Utf8, true, "a"},
        ConversionCase{"CutInsideAFourByteCharacter", "a\xf0\x9f\x98", ServerCharset::Utf8, true,
                       "a"},
        ConversionCase{"CutAfterAWholeCharacter", "a\xe2\x82\xac", ServerCharset::Utf8, true,
                       "a\xe2\x82\xac"},
        ConversionCase{"CutAfterAStrayContinuation", "a\x82", ServerCharset::Utf8, true,
                       "a\xef\xbf\xbd"},
        ConversionCase{"Windows1252EveryByteACharacter", "caf\xe9 \x80\x81",
                       ServerCharset::Windows1252, false, "caf\xc3\xa9 \xe2\x82\xac\xc2\x81"},
        ConversionCase{"Windows1252CutLosesNothing", "caf\xe9", ServerCharset::Windows1252, true,
                       "caf\xc3\xa9"}),
    [](const testing::TestParamInfo<ConversionCase>& info) { return info.param.name; });

} // namespace
