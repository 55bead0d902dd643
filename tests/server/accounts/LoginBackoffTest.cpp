#include "server/accounts/LoginBackoff.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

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
    // Three failures are free; the fourth starts a wait of one second for
    // the user from anywhere, but not for others at that address.
    backoff.Failed("alice", "10.0.0.1", start);
    EXPECT_TRUE(backoff.IsBlocked("alice", "10.0.0.9", start + 999ms));
    EXPECT_FALSE(backoff.IsBlocked("bob", "10.0.0.1", start));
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
    LoginBackoff::Rules rules;
    rules.addressFreeFailures = 3;
    LoginBackoff backoff(rules);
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

// Attack patterns run against the backoff on a simulated clock. The attacker
// sends one wrong password at the given interval; the rightful users log in
// now and then meanwhile. Every attempt the backoff lets through is a
// password check.
enum class From { RotatingAddresses, OneAddress, TheVictimsAddress };

struct AttackPattern {
    const char* label;
    From from;
    std::chrono::seconds every;
    bool victimLoggedInBefore; // from her own address, before the attack
    int mostCheckedGuesses;    // in 15 minutes; what a wait per name alone lets through
};

void PrintTo(const AttackPattern& pattern, std::ostream* out) {
    *out << pattern.label;
}

// Alice may be kept out only when the attacker shares her address, or when
// she never logged in from hers: then her attempts cannot be told from the
// attacker's. The guesses checked stay what the wait per name allows
// (3 free, then 1 s doubling to 60 s: 23 in 15 minutes).
class LoginBackoffUnderAttack : public testing::TestWithParam<AttackPattern> {};

TEST_P(LoginBackoffUnderAttack, KeepsTheRightfulUserInAndTheGuessesFew) {
    const AttackPattern& pattern = GetParam();
    LoginBackoff backoff;
    const auto start = LoginBackoff::Clock::time_point{} + 1h;
    const std::string home = "10.0.0.2";
    if (pattern.victimLoggedInBefore) {
        ASSERT_FALSE(backoff.IsBlocked("alice", home, start - 1h));
        backoff.Succeeded("alice", home, start - 1h);
    }
    int checked = 0;
    int aliceRefused = 0;
    int aliceTries = 0;
    int othersRefused = 0;
    for (auto elapsed = 0s; elapsed < 15min; elapsed += 1s) {
        const auto now = start + elapsed;
        if (elapsed % pattern.every == 0s) {
            const std::string address =
                pattern.from == From::RotatingAddresses
                    ? "172.16." + std::to_string(elapsed.count() / 256 % 256) + "." +
                          std::to_string(elapsed.count() % 256)
                : pattern.from == From::OneAddress ? std::string("192.168.7.7")
                                                   : home;
            if (!backoff.IsBlocked("alice", address, now)) {
                ++checked;
                backoff.Failed("alice", address, now);
            }
        }
        // Alice, with the right password, every half minute (not from the
        // attacker's address, unless the attacker shares hers).
        if (elapsed % 30s == 15s) {
            ++aliceTries;
            if (backoff.IsBlocked("alice", home, now))
                ++aliceRefused;
            else
                backoff.Succeeded("alice", home, now);
        }
        // Someone else logging in for the first time from another address.
        if (elapsed % 60s == 45s) {
            const std::string name = "reader" + std::to_string(elapsed.count());
            if (backoff.IsBlocked(name, "10.0.0.3", now))
                ++othersRefused;
            else
                backoff.Succeeded(name, "10.0.0.3", now);
        }
    }
    EXPECT_LE(checked, pattern.mostCheckedGuesses);
    EXPECT_EQ(othersRefused, 0);
    if (pattern.victimLoggedInBefore && pattern.from != From::TheVictimsAddress) {
        EXPECT_EQ(aliceRefused, 0) << "of " << aliceTries;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, LoginBackoffUnderAttack,
    testing::Values(
        AttackPattern{"RotatingAddressesEveryTwoSeconds", From::RotatingAddresses, 2s, true, 23},
        AttackPattern{"RotatingAddressesEverySecond", From::RotatingAddresses, 1s, true, 23},
        AttackPattern{"OneAddressEveryTwoSeconds", From::OneAddress, 2s, true, 23},
        AttackPattern{"FromTheVictimsOwnAddress", From::TheVictimsAddress, 2s, true, 23},
        AttackPattern{"VictimNeverLoggedInBefore", From::RotatingAddresses, 2s, false, 23}),
    [](const testing::TestParamInfo<AttackPattern>& info) {
        return std::string(info.param.label);
    });

// Failed logins from one shared address (a school, an office), then someone
// logging in from there a little after the last of them.
struct SharedAddress {
    const char* label;
    std::vector<std::string> failedNames; // in turn, from the shared address
    std::chrono::seconds apart;
    const char* then;    // logs in half a second after the last failure,
    const char* address; // from this address
    bool refused;
};

void PrintTo(const SharedAddress& row, std::ostream* out) {
    *out << row.label;
}

std::vector<std::string> Names(const std::string& stem, int count, int repeat = 1) {
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i)
        for (int j = 0; j < repeat; ++j)
            names.push_back(stem + std::to_string(i));
    return names;
}

class LoginBackoffSharedAddress : public testing::TestWithParam<SharedAddress> {};

TEST_P(LoginBackoffSharedAddress, HoldsBackOnlyWhatGuesses) {
    const SharedAddress& row = GetParam();
    LoginBackoff backoff;
    auto now = LoginBackoff::Clock::time_point{} + 1h;
    for (std::size_t i = 0; i < row.failedNames.size(); ++i) {
        if (i > 0)
            now += row.apart;
        if (!backoff.IsBlocked(row.failedNames[i], "10.1.1.1", now))
            backoff.Failed(row.failedNames[i], "10.1.1.1", now);
    }
    EXPECT_EQ(backoff.IsBlocked(row.then, row.address, now + 500ms), row.refused);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LoginBackoffSharedAddress,
    testing::Values(
        SharedAddress{"FourTyposOfOneUser", Names("alice", 1, 4), 5s, "bob", "10.1.1.1", false},
        SharedAddress{"TwoTyposEachOfThreeUsers", Names("user", 3, 2), 5s, "erin", "10.1.1.1",
                      false},
        SharedAddress{"ATypoEveryMinuteAllDay", Names("user", 600), 60s, "erin", "10.1.1.1", false},
        SharedAddress{"TheTypingUserWaits", Names("alice", 1, 5), 0s, "alice0", "10.1.1.1", true},
        SharedAddress{"SprayingManyNames", Names("user", 40), 1s, "erin", "10.1.1.1", true},
        SharedAddress{"SprayingStaysAtItsAddress", Names("user", 40), 1s, "erin", "10.2.2.2",
                      false}),
    [](const testing::TestParamInfo<SharedAddress>& info) {
        return std::string(info.param.label);
    });

} // namespace
} // namespace ulklibrary
