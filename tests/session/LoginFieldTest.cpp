#include "session/LoginField.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>

namespace {

// Parameter rows print as their names.
template <typename Row>
requires requires(const Row& row) {
    row.name;
}
void PrintTo(const Row& row, std::ostream* out) {
    *out << row.name;
}

struct Field {
    const char* name;
    const char* typed;
    bool accepted;
    const char* after; // the text once checked, as far as the check got
};

class LoginFieldCheck : public ::testing::TestWithParam<Field> {};

TEST_P(LoginFieldCheck, TurnsBlanksIntoPlusAndStopsAtTheFirstForbiddenCharacter) {
    std::string text = GetParam().typed;
    EXPECT_EQ(CheckLoginField(text), GetParam().accepted);
    EXPECT_EQ(text, GetParam().after);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, LoginFieldCheck,
    ::testing::Values(Field{"Empty", "", true, ""}, Field{"Plain", "anna", true, "anna"},
                      Field{"Blanks", " a  b ", true, "+a++b+"}, Field{"Plus", "a+b", false, "a+b"},
                      Field{"QuestionMark", "a b?c d", false, "a+b?c d"},
                      Field{"Ampersand", "&", false, "&"},
                      Field{"LaterCharactersUntouched", "x&y z", false, "x&y z"},
                      Field{"HighBytesPass", "\xE9t\xE9", true, "\xE9t\xE9"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
