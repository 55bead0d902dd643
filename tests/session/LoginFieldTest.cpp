/*
 * Runs CheckLoginField over a table of typed texts. The check edits its string in place and
 * returns whether the text is accepted, so each row states both the verdict and the text left
 * behind, refused texts included. Rows that name no cap are checked against the password cap.
 */
#include "session/LoginField.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>

namespace {

// Parameter rows print as their names.
template <typename Row>
requires requires(const Row& row) {
    // GoogleTest has its own catch-all PrintTo template; the constraint makes this overload the
    // more specialised one, so the call isn't ambiguous.
    row.name;
}
void PrintTo(const Row& row, std::ostream* out) {
    *out << row.name;
}

struct Field {
    const char* name;
    std::string typed;
    bool accepted;
    std::string after; // the text once checked, as far as the check got
    std::size_t maxCharacters = kMaxPasswordCharacters;
};

// Counts copies of the text, not bytes: 64 copies of a two-byte letter make 128 bytes but 64
// characters.
std::string Repeated(const std::string& text, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) {
        out += text;
    }
    return out;
}

class LoginFieldCheck : public ::testing::TestWithParam<Field> {};

TEST_P(LoginFieldCheck, TurnsBlanksIntoPlusAndStopsAtTheFirstForbiddenCharacter) {
    // A copy, since the check writes to its argument and the parameter is const.
    std::string text = GetParam().typed;
    EXPECT_EQ(CheckLoginField(text, GetParam().maxCharacters), GetParam().accepted);
    EXPECT_EQ(text, GetParam().after);
}

// "a b?c d" shows where the check stops: the blank before the question mark becomes a plus, the
// one after it stays.
INSTANTIATE_TEST_SUITE_P(
    Fields, LoginFieldCheck,
    ::testing::Values(
        Field{"Empty", "", true, ""}, Field{"Plain", "anna", true, "anna"},
        Field{"Blanks", " a  b ", true, "+a++b+"}, Field{"Plus", "a+b", false, "a+b"},
        Field{"QuestionMark", "a b?c d", false, "a+b?c d"}, Field{"Ampersand", "&", false, "&"},
        Field{"LaterCharactersUntouched", "x&y z", false, "x&y z"},
        // Every script passes; the URL format forbids only a few characters.
        Field{"Accents", "Zo\xC3\xAB \xC3\x85", true, "Zo\xC3\xAB+\xC3\x85"},
        Field{"Chinese", "\xE7\x8E\x8B \xE8\x8A\xB3", true, "\xE7\x8E\x8B+\xE8\x8A\xB3"},
        Field{"Percent", "a b%41", false, "a+b%41"}, Field{"Hash", "a#b", false, "a#b"},
        Field{"Tab", "a\tb", false, "a\tb"}, Field{"Delete", "a\x7F", false, "a\x7F"},
        Field{"C1Control", "a\xC2\x85", false, "a\xC2\x85"},
        // Not UTF-8: a code-page byte from somewhere else.
        Field{"MalformedUtf8", "\xE9t\xE9", false, "\xE9t\xE9"},
        // Caps count characters, not bytes.
        Field{"SixtyFourGreekLetters", Repeated("\xCE\xB1", 64), true, Repeated("\xCE\xB1", 64),
              kMaxUserNameCharacters},
        Field{"SixtyFiveCharacters", Repeated("a", 65), false, Repeated("a", 65),
              kMaxUserNameCharacters},
        Field{"PasswordOf128Characters", Repeated("\xE7\x8E\x8B", 128), true,
              Repeated("\xE7\x8E\x8B", 128)},
        Field{"PasswordOf129Characters", Repeated("x", 129), false, Repeated("x", 129)}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
