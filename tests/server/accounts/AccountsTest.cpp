// Password checks on their own, without HTTP.
#include "server/accounts/Accounts.h"

#include "tests/server/support/TestLibrary.h"

#include <atomic>
#include <gtest/gtest.h>
#include <latch>
#include <thread>
#include <vector>

namespace ulklibrary {
namespace {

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
