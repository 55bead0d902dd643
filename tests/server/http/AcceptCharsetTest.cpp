/*
 * Checks when a client counts as accepting UTF-8. The table gives bare header values to
 * AcceptsUtf8, and the last test sends whole requests through ParseHttpRequest to see that the
 * same answer arrives in the parsed parts. In both, UTF-8 has to be named outright: a missing
 * header or a star is not enough.
 */
#include "server/http/AcceptCharset.h"

#include "server/http/HttpRequestParser.h"

#include <gtest/gtest.h>

namespace ulklibrary {
namespace {

struct AcceptCase {
    const char* name;
    const char* value;
    bool utf8;
};

void PrintTo(const AcceptCase& c, std::ostream* out) {
    *out << c.name;
}

class AcceptCharsetTest : public testing::TestWithParam<AcceptCase> {};

TEST_P(AcceptCharsetTest, CountsUtf8WithAQualityAboveZero) {
    EXPECT_EQ(AcceptsUtf8(GetParam().value), GetParam().utf8) << GetParam().value;
}

// A weight may have up to three decimals and lie between 0 and 1, so 0.001 is the smallest that
// accepts, while 0.5000 is malformed and counts as a refusal. With utf-8 listed twice, one
// accepting element is enough.
INSTANTIATE_TEST_SUITE_P(
    Table, AcceptCharsetTest,
    testing::Values(AcceptCase{"Alone", "utf-8", true}, AcceptCase{"AnyCase", "UTF-8", true},
                    AcceptCase{"InAList", "iso-8859-1, utf-8;q=0.7, *;q=0.1", true},
                    AcceptCase{"Blanks", " \tUtf-8 ; Q = 0.001 ", true},
                    AcceptCase{"QualityOne", "utf-8;q=1.000", true},
                    AcceptCase{"EmptyElements", ",,utf-8,", true},
                    AcceptCase{"Refused", "utf-8;q=0", false},
                    AcceptCase{"RefusedWithDigits", "utf-8;q=0.000", false},
                    AcceptCase{"RefusedAmongOthers", "windows-1252, utf-8;q=0", false},
                    AcceptCase{"StarDoesNotCount", "*", false},
                    AcceptCase{"OtherCharset", "windows-1252", false},
                    AcceptCase{"NoHyphen", "utf8", false}, AcceptCase{"Longer", "utf-8x", false},
                    AcceptCase{"Utf16", "utf-16", false}, AcceptCase{"Empty", "", false},
                    AcceptCase{"QualityAboveOne", "utf-8;q=2", false},
                    AcceptCase{"QualityOneWithDigits", "utf-8;q=1.5", false},
                    AcceptCase{"QualityTooLong", "utf-8;q=0.5000", false},
                    AcceptCase{"QualityNotANumber", "utf-8;q=x", false},
                    AcceptCase{"QualityEmpty", "utf-8;q=", false},
                    AcceptCase{"OtherParameter", "utf-8;level=1", false},
                    AcceptCase{"TwiceOneRefused", "utf-8;q=0, utf-8", true}),
    [](const testing::TestParamInfo<AcceptCase>& info) { return std::string(info.param.name); });

TEST(ParseHttpRequest, ReadsAcceptCharsetFromAnyOfItsFields) {
    // Each field passed in must end with its own CRLF; the one added here is the empty line that
    // ends the header.
    const auto parts = [](const std::string& fields) {
        const ParsedHttpRequest parsed = ParseHttpRequest("GET / HTTP/1.1\r\n" + fields + "\r\n");
        EXPECT_EQ(parsed.outcome, ParsedHttpRequest::Outcome::Complete);
        return parsed.parts;
    };
    EXPECT_FALSE(parts("").acceptsUtf8);
    EXPECT_FALSE(parts("Accept-Charset: windows-1252\r\n").acceptsUtf8);
    EXPECT_TRUE(parts("accept-charset: utf-8\r\n").acceptsUtf8);
    // The first field alone would give false, so later fields of the same name must be read too.
    EXPECT_TRUE(parts("Accept-Charset: windows-1252\r\nAccept-Charset: utf-8\r\n").acceptsUtf8);
    // Neither a longer name that merely ends in Accept-Charset nor a different header may count.
    EXPECT_FALSE(parts("X-Accept-Charset: utf-8\r\nAccept: utf-8\r\n").acceptsUtf8);
}

} // namespace
} // namespace ulklibrary
