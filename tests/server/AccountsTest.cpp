// Password checks on their own, without HTTP.
#include "Accounts.h"

#include "TestLibrary.h"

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

} // namespace
} // namespace ulklibrary
