#include "LoginBackoff.h"

#include <gtest/gtest.h>

namespace ulklibrary {
namespace {

using namespace std::chrono_literals;

TEST(LoginBackoff, WaitsAfterFreeFailuresAndDoubles) {
    LoginBackoff backoff;
    const auto start = LoginBackoff::Clock::time_point{} + 1h;
    for (int i = 0; i < 3; ++i) {
        backoff.Failed("alice", "10.0.0.1", start);
        EXPECT_FALSE(backoff.IsBlocked("alice", "10.0.0.1", start));
    }
    // Three failures are free; the fourth starts a wait of one second, for
    // the user from anywhere and for anyone from that address.
    backoff.Failed("alice", "10.0.0.1", start);
    EXPECT_TRUE(backoff.IsBlocked("alice", "10.0.0.9", start + 999ms));
    EXPECT_TRUE(backoff.IsBlocked("bob", "10.0.0.1", start + 999ms));
    EXPECT_FALSE(backoff.IsBlocked("bob", "10.0.0.9", start));
    EXPECT_FALSE(backoff.IsBlocked("alice", "10.0.0.1", start + 1s));
    backoff.Failed("alice", "10.0.0.1", start + 1s);
    EXPECT_TRUE(backoff.IsBlocked("alice", "10.0.0.1", start + 2999ms));
    EXPECT_FALSE(backoff.IsBlocked("alice", "10.0.0.1", start + 3s));
}

TEST(LoginBackoff, WaitIsCapped) {
    LoginBackoff backoff;
    auto now = LoginBackoff::Clock::time_point{} + 1h;
    for (int i = 0; i < 40; ++i)
        backoff.Failed("alice", "a", now);
    EXPECT_TRUE(backoff.IsBlocked("alice", "a", now + 59s));
    EXPECT_FALSE(backoff.IsBlocked("alice", "a", now + 60s));
}

TEST(LoginBackoff, SuccessClearsTheCounts) {
    LoginBackoff backoff;
    const auto now = LoginBackoff::Clock::time_point{} + 1h;
    for (int i = 0; i < 5; ++i)
        backoff.Failed("alice", "a", now);
    backoff.Succeeded("alice", "a", now);
    EXPECT_FALSE(backoff.IsBlocked("alice", "a", now));
    backoff.Failed("alice", "a", now);
    EXPECT_FALSE(backoff.IsBlocked("alice", "a", now));
}

// Someone spraying guesses at many users from one address must not get a
// fresh allowance by logging in to an account of their own in between.
TEST(LoginBackoff, ASuccessClearsOnlyTheFailuresOfThatUser) {
    LoginBackoff backoff;
    const auto now = LoginBackoff::Clock::time_point{} + 1h;
    for (const char* user : {"alice", "carol", "dave"})
        backoff.Failed(user, "a", now);
    backoff.Succeeded("mallory", "a", now);
    backoff.Failed("erin", "a", now);
    EXPECT_TRUE(backoff.IsBlocked("frank", "a", now));
    // A user's own failures from the address go with their success.
    backoff.Succeeded("erin", "a", now);
    EXPECT_FALSE(backoff.IsBlocked("frank", "a", now));
    backoff.Failed("frank", "a", now);
    EXPECT_TRUE(backoff.IsBlocked("frank", "a", now));
}

TEST(LoginBackoff, OldFailuresAreForgotten) {
    LoginBackoff backoff;
    const auto now = LoginBackoff::Clock::time_point{} + 1h;
    for (int i = 0; i < 3; ++i)
        backoff.Failed("alice", "a", now);
    backoff.Failed("alice", "a", now + 20min); // counts as the first again
    EXPECT_FALSE(backoff.IsBlocked("alice", "a", now + 20min));
}

} // namespace
} // namespace ulklibrary
