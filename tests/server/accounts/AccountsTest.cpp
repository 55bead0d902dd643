// Password checks on their own, without HTTP.
#include "server/accounts/Accounts.h"

#include "server/common/Limits.h"
#include "tests/server/support/TestLibrary.h"

#include <atomic>
#include <gtest/gtest.h>
#include <latch>
#include <thread>
#include <vector>

namespace ulklibrary {
namespace {

std::string Repeated(std::string_view text, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i)
        out += text;
    return out;
}

struct CredentialCase {
    const char* name;
    std::string text;
    std::size_t cap;
    bool usable;
};

void PrintTo(const CredentialCase& c, std::ostream* out) {
    *out << c.name;
}

class CredentialProblemTest : public testing::TestWithParam<CredentialCase> {};

// Names and passwords are UTF-8, capped in characters, so an accented name
// is as long as an unaccented one; what an older reader cannot send, or
// sends for a byte the code page leaves undefined, is refused.
TEST_P(CredentialProblemTest, CountsCharactersOfUtf8) {
    const CredentialCase& c = GetParam();
    EXPECT_EQ(!CredentialProblem(c.text, c.cap).has_value(), c.usable);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CredentialProblemTest,
    testing::Values(CredentialCase{"AccentedNameAtTheCap", Repeated("\xC3\xA9", 64),
                                   limits::kMaxNameCharacters, true},
                    CredentialCase{"AccentedNameOverTheCap", Repeated("\xC3\xA9", 65),
                                   limits::kMaxNameCharacters, false},
                    CredentialCase{"EuroPasswordAtTheCap", Repeated("\xE2\x82\xAC", 128),
                                   limits::kMaxPasswordCharacters, true},
                    CredentialCase{"EuroPasswordOverTheCap", Repeated("\xE2\x82\xAC", 129),
                                   limits::kMaxPasswordCharacters, false},
                    CredentialCase{"Cyrillic", "\xD0\x90\xD0\xBD\xD1\x8F",
                                   limits::kMaxNameCharacters, true},
                    CredentialCase{"NotUtf8", "Zo\xEB", limits::kMaxNameCharacters, false},
                    CredentialCase{"C1Control", "a\xC2\x81", limits::kMaxNameCharacters, false},
                    CredentialCase{"Delete", "a\x7F", limits::kMaxNameCharacters, false},
                    CredentialCase{"Tab", "a\tb", limits::kMaxNameCharacters, false},
                    CredentialCase{"Blank", "a b", limits::kMaxNameCharacters, true},
                    CredentialCase{"Ampersand", "a&b", limits::kMaxNameCharacters, false},
                    CredentialCase{"Empty", "", limits::kMaxNameCharacters, false}),
    [](const testing::TestParamInfo<CredentialCase>& info) {
        return std::string(info.param.name);
    });

// Wrong guesses sent all at once pass the backoff before any of them has
// failed; the ones still waiting for a hash slot must meet the wait that the
// earlier failures started, as guesses sent one after another do.
TEST(Accounts, GuessesSentAtOnceAreHeldBackLikeGuessesInTurn) {
    test::TestLibrary library;
    Accounts::Options options;
    options.maxConcurrentChecks = 1;
    options.waitForSlot = std::chrono::seconds(60);       // none may give up as busy
    options.backoff.firstWait = std::chrono::minutes(10); // outlasts any slow machine
    Accounts accounts(library.Store(), options);
    constexpr int kGuesses = 12;
    std::atomic<int> hashed{0};
    std::atomic<int> heldBack{0};
    std::latch ready(kGuesses);
    std::vector<std::thread> guesses;
    for (int i = 0; i < kGuesses; ++i)
        guesses.emplace_back([&, i] {
            ready.arrive_and_wait();
            const Accounts::Result result =
                accounts.Check("alice", "guess " + std::to_string(i), "10.0.0.1");
            if (result.verdict == Accounts::Verdict::Rejected)
                ++hashed;
            else if (result.verdict == Accounts::Verdict::Throttled)
                ++heldBack;
        });
    for (std::thread& guess : guesses)
        guess.join();
    // Three free failures and the one that starts the wait; the rest wait.
    EXPECT_EQ(hashed.load(), options.backoff.freeFailures + 1);
    EXPECT_EQ(heldBack.load(), kGuesses - options.backoff.freeFailures - 1);
}

// Someone guesses at bob's password for longer than a remembered password
// lasts, while bob keeps reading (every request carries his password).
enum class GuessFrom { RotatingAddresses, OneAddress, BobsOwnAddress };

struct Siege {
    const char* label;
    GuessFrom from;
};

void PrintTo(const Siege& siege, std::ostream* out) {
    *out << siege.label;
}

class AccountsUnderSiege : public testing::TestWithParam<Siege> {};

TEST_P(AccountsUnderSiege, NeverRefuseTheUserWhoIsLoggedIn) {
    test::TestLibrary library;
    auto now = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
    Accounts::Options options;
    options.now = [&now] { return now; };
    Accounts accounts(library.Store(), options);
    const std::string bobs = "10.0.0.2";
    ASSERT_EQ(accounts.Check("bob", "bob secret", bobs).verdict, Accounts::Verdict::Accepted);

    using namespace std::chrono_literals;
    int checkedGuesses = 0;
    int bobRefused = 0;
    const auto start = now;
    for (auto elapsed = 0s; elapsed < 8min; elapsed += 1s) {
        now = start + elapsed;
        if (elapsed % 6s == 0s) {
            const std::string address =
                GetParam().from == GuessFrom::RotatingAddresses
                    ? "172.16.0." + std::to_string(elapsed.count() / 6 % 250)
                : GetParam().from == GuessFrom::OneAddress ? std::string("192.168.7.7")
                                                           : bobs;
            if (accounts.Check("bob", "guess", address).verdict == Accounts::Verdict::Rejected)
                ++checkedGuesses;
        }
        if (elapsed % 10s == 5s &&
            accounts.Check("bob", "bob secret", bobs).verdict != Accounts::Verdict::Accepted)
            ++bobRefused;
    }
    EXPECT_EQ(bobRefused, 0);
    // What the wait per name lets through in eight minutes at one guess in 6 s.
    EXPECT_LE(checkedGuesses, 16);
}

INSTANTIATE_TEST_SUITE_P(Table, AccountsUnderSiege,
                         testing::Values(Siege{"RotatingAddresses", GuessFrom::RotatingAddresses},
                                         Siege{"OneAddress", GuessFrom::OneAddress},
                                         Siege{"BobsOwnAddress", GuessFrom::BobsOwnAddress}),
                         [](const testing::TestParamInfo<Siege>& info) {
                             return std::string(info.param.label);
                         });

} // namespace
} // namespace ulklibrary
