/*
 * Checks how IndexReader cuts an index text into rows and how ReadLenientNumber reads a number at
 * the start of a text. A row holds a word and a page, then optionally a chapter and a context,
 * with TABs between them; an LF after the page or the chapter ends the row early and leaves the
 * remaining fields empty. The number table covers the lenient reading by itself, and the page rows
 * show the same leniency inside a row.
 */
#include "sheet/IndexReader.h"

#include "sheet/LenientNumber.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

// Readable failures: the row's fields instead of its bytes.
void PrintTo(const IndexRow& row, std::ostream* out) {
    *out << "{\"" << row.word << "\", " << row.page << ", \"" << row.chapter << "\", \""
         << row.context << "\"}";
}

namespace {

std::vector<IndexRow> ReadAll(std::string_view text) {
    IndexReader reader(text);
    std::vector<IndexRow> rows;
    // The row is reused for each call, so a short row must clear the chapter and context: in
    // "FourFields" style texts followed by a short row, old values would otherwise reappear.
    IndexRow row;
    while (reader.ReadIndexRow(row)) {
        rows.push_back(row);
    }
    return rows;
}

struct IndexCase {
    const char* name;
    std::string text;
    std::vector<IndexRow> rows;
};

void PrintTo(const IndexCase& row, std::ostream* out) {
    *out << row.name;
}

class IndexRows : public ::testing::TestWithParam<IndexCase> {};

TEST_P(IndexRows, ReadAsTheTextLaysThemOut) {
    EXPECT_EQ(ReadAll(GetParam().text), GetParam().rows);
}

// The word runs to its TAB even across an LF, hence "fox\ndog" as one word, and a word with no TAB
// after it is dropped. The context runs to the LF, so it keeps further TABs and also the CR of a
// CRLF end ("ctx\r"); after a page the CR disappears, because the number stops before it. Unlike a
// contents entry, a last row without an LF is still delivered. In the NUL row the explicit length
// 13 keeps the bytes after the NUL, yet "dog" ends there without a TAB and gives no row.
INSTANTIATE_TEST_SUITE_P(
    Texts, IndexRows,
    ::testing::Values(
        IndexCase{
            "Sample",
            std::string(SampleIndexText),
            {{"Margaret", 40, "", ""}, {"Tobias", 340, "chap1", "context"}, {"Final", 4, "", ""}}},
        IndexCase{"TwoFieldsThenTheNextLine",
                  "fox\t1\ndog\t3\n",
                  {{"fox", 1, "", ""}, {"dog", 3, "", ""}}},
        IndexCase{"ThreeFields",
                  "fox\t1\tOne\ndog\t3\tTwo\n",
                  {{"fox", 1, "One", ""}, {"dog", 3, "Two", ""}}},
        IndexCase{"FourFields",
                  "fox\t1\tOne\tthe quick fox\ndog\t3\tTwo\tthe dog\n",
                  {{"fox", 1, "One", "the quick fox"}, {"dog", 3, "Two", "the dog"}}},
        IndexCase{"TabInsideTheContextStaysInIt",
                  "fox\t1\tOne\ta\tb\ndog\t3\n",
                  {{"fox", 1, "One", "a\tb"}, {"dog", 3, "", ""}}},
        IndexCase{"CrLfEnds",
                  "fox\t1\tOne\tctx\r\ndog\t3\r\n",
                  {{"fox", 1, "One", "ctx\r"}, {"dog", 3, "", ""}}},
        IndexCase{"LastRowWithoutLfIsReadWhole",
                  "fox\t1\ndog\t3\tTwo\tthe dog",
                  {{"fox", 1, "", ""}, {"dog", 3, "Two", "the dog"}}},
        IndexCase{"LastRowOfThreeFieldsWithoutLf", "dog\t3\tTwo", {{"dog", 3, "Two", ""}}},
        IndexCase{"EmptyChapterAndContext", "fox\t1\t\t\n", {{"fox", 1, "", ""}}},
        // Without an LF anywhere after it, a context ends at its next TAB and
        // the next row starts there.
        IndexCase{"ContextWithoutAnyLfEndsAtATab",
                  "fox\t1\tOne\tctx\tdog\t3",
                  {{"fox", 1, "One", "ctx"}, {"dog", 3, "", ""}}},
        IndexCase{"LineWithoutTabJoinsTheNext", "fox\ndog\t3\n", {{"fox\ndog", 3, "", ""}}},
        IndexCase{"LastWordWithoutTabIsDropped", "fox\t1\ndog", {{"fox", 1, "", ""}}},
        IndexCase{"EmptyText", "", {}},
        IndexCase{"LenientPage", "fox\t +12 pages\n", {{"fox", 12, "", ""}}},
        IndexCase{"PageWithoutDigitsReadsAsZero", "fox\tpage\n", {{"fox", 0, "", ""}}},
        IndexCase{"TextEndsAtANul", std::string("fox\t1\ndog\0\t3\n", 13), {{"fox", 1, "", ""}}}),
    [](const auto& info) { return std::string(info.param.name); });

struct NumberCase {
    const char* name;
    const char* text;
    std::int32_t value;
};

void PrintTo(const NumberCase& row, std::ostream* out) {
    *out << row.name;
}

class FindReplies : public ::testing::TestWithParam<NumberCase> {};

TEST_P(FindReplies, GiveThePageTheyBeginWith) {
    EXPECT_EQ(ReadLenientNumber(GetParam().text), GetParam().value);
}

// White space and one sign may come before the digits, and reading stops at the first other
// character; without digits the result is 0. Values beyond 32 bits are held at the nearest limit,
// so "-2147483649" gives -2147483648. That limit is written as -2147483647 - 1 because 2147483648
// does not fit a 32-bit int, and the minus sign is applied only afterwards.
INSTANTIATE_TEST_SUITE_P(
    Replies, FindReplies,
    ::testing::Values(NumberCase{"CrLfAfterTheNumber", "17\r\n", 17},
                      NumberCase{"LeadingWhiteSpaceAndSign", " \t\n+5", 5},
                      NumberCase{"Negative", "-3", -3}, NumberCase{"NoDigits", "page", 0},
                      NumberCase{"Empty", "", 0}, NumberCase{"SignAlone", "-", 0},
                      NumberCase{"TooLargeIsHeld", "12345678901234567890", 2147483647},
                      NumberCase{"TooSmallIsHeld", "-2147483649", -2147483647 - 1},
                      NumberCase{"LargestFits", "2147483647", 2147483647}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
