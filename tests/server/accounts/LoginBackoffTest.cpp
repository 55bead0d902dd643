#include "server/accounts/LoginBackoff.h"

#include <cstdio>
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

// Guesses at forty names, one a second, from addresses that one client may
// hold: what it can spray is what one address can, and no more.
struct OneClient {
    const char* label;
    std::string (*address)(int attempt);
    bool countedAsOne; // else as forty clients
};

void PrintTo(const OneClient& row, std::ostream* out) {
    *out << row.label;
}

std::string Hex(int value) {
    char text[16];
    std::snprintf(text, sizeof text, "%x", value);
    return text;
}

int CheckedSpray(std::string (*address)(int)) {
    LoginBackoff backoff;
    const auto start = LoginBackoff::Clock::time_point{} + 1h;
    int checked = 0;
    for (int i = 0; i < 40; ++i) {
        const auto now = start + std::chrono::seconds(i);
        const std::string name = "user" + std::to_string(i);
        if (!backoff.IsBlocked(name, address(i), now)) {
            ++checked;
            backoff.Failed(name, address(i), now);
        }
    }
    return checked;
}

class LoginBackoffOneClient : public testing::TestWithParam<OneClient> {};

TEST_P(LoginBackoffOneClient, SpraysNoMoreThanOneAddress) {
    const int fromOneAddress = CheckedSpray([](int) { return std::string("10.1.1.1"); });
    ASSERT_LT(fromOneAddress, 40);
    EXPECT_EQ(CheckedSpray(GetParam().address), GetParam().countedAsOne ? fromOneAddress : 40);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LoginBackoffOneClient,
    testing::Values(
        OneClient{"AddressesOfOneIPv6Slash64", [](int i) { return "2001:db8:1:2::" + Hex(i + 1); },
                  true},
        OneClient{
            "InterfaceIdentifiersOfAnyKind",
            [](int i) { return "2001:db8:1:2:" + Hex(i * 977) + ":" + Hex(i) + ":1:" + Hex(i); },
            true},
        OneClient{
            "OneAddressSpelledTwoWays",
            [](int i) { return std::string(i % 2 ? "2001:DB8:1:2:0:0:0:7" : "2001:db8:1:2::7"); },
            true},
        OneClient{"IPv4AndItsV4MappedForm",
                  [](int i) { return std::string(i % 2 ? "::ffff:10.1.1.1" : "10.1.1.1"); }, true},
        OneClient{"NeighbouringSlash64s", [](int i) { return "2001:db8:1:" + Hex(i + 1) + "::1"; },
                  false},
        OneClient{"NeighbouringIPv4Addresses",
                  [](int i) { return "10.1.1." + std::to_string(i + 1); }, false}),
    [](const testing::TestParamInfo<OneClient>& info) { return std::string(info.param.label); });

// What the back-off recorded, then the Retry-After it gives one attempt: the
// time until a check would be made for that name from that address.
struct Recorded {
    const char* user;
    std::string address;
    std::chrono::milliseconds at; // from the start
    bool succeeded = false;       // else failed
};

struct RetryAfterCase {
    const char* label;
    std::vector<Recorded> recorded;
    const char* user; // then asks
    const char* address;
    std::chrono::milliseconds at;
    std::chrono::seconds retryAfter;
};

void PrintTo(const RetryAfterCase& row, std::ostream* out) {
    *out << row.label;
}

// count failures for user at one time, from address, or from addresses of
// their own when address is empty.
std::vector<Recorded> Failures(const char* user, int count, std::chrono::milliseconds at,
                               const std::string& address = "") {
    std::vector<Recorded> failures;
    for (int i = 0; i < count; ++i)
        failures.push_back(
            {user, address.empty() ? "172.16.0." + std::to_string(i + 1) : address, at});
    return failures;
}

std::vector<Recorded> Then(std::vector<Recorded> first, const std::vector<Recorded>& next) {
    first.insert(first.end(), next.begin(), next.end());
    return first;
}

// Failures at one address for as many names.
std::vector<Recorded> Spray(const std::string& address, int count) {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> made;
        for (int i = 0; i < 64; ++i)
            made.push_back("sprayed" + std::to_string(i));
        return made;
    }();
    std::vector<Recorded> failures;
    for (int i = 0; i < count; ++i)
        failures.push_back({names[static_cast<std::size_t>(i)].c_str(), address, 0ms});
    return failures;
}

const Recorded kAliceHomeLastMonth{"alice", "10.0.0.2", -std::chrono::hours(1), true};
const Recorded kAliceIPv6LastMonth{"alice", "2001:db8:1:2::5", -std::chrono::hours(1), true};

class LoginBackoffRetryAfter : public testing::TestWithParam<RetryAfterCase> {};

TEST_P(LoginBackoffRetryAfter, IsTheTimeUntilACheck) {
    const RetryAfterCase& row = GetParam();
    LoginBackoff backoff;
    const auto start = LoginBackoff::Clock::time_point{} + 24h;
    for (const Recorded& event : row.recorded) {
        if (event.succeeded)
            backoff.Succeeded(event.user, event.address, start + event.at);
        else
            backoff.Failed(event.user, event.address, start + event.at);
    }
    const auto now = start + row.at;
    const auto wait = backoff.WaitBeforeCheck(row.user, row.address, now);
    EXPECT_EQ(LoginBackoff::RetryAfter(wait), row.retryAfter);
    // The wait ends exactly when the check would be made.
    EXPECT_EQ(backoff.IsBlocked(row.user, row.address, now), wait > 0s);
    EXPECT_FALSE(backoff.IsBlocked(row.user, row.address, now + wait));
}

INSTANTIATE_TEST_SUITE_P(
    Table, LoginBackoffRetryAfter,
    testing::Values(
        RetryAfterCase{"NothingRecorded", {}, "alice", "10.0.0.1", 0ms, 0s},
        RetryAfterCase{"ThreeFreeFailures", Failures("alice", 3, 0ms, "10.0.0.1"), "alice",
                       "10.0.0.1", 0ms, 0s},
        RetryAfterCase{"TheFourthWaitsASecond", Failures("alice", 4, 0ms, "10.0.0.1"), "alice",
                       "10.0.0.1", 0ms, 1s},
        RetryAfterCase{"PartOfASecondIsRoundedUp", Failures("alice", 4, 0ms, "10.0.0.1"), "alice",
                       "10.0.0.1", 400ms, 1s},
        RetryAfterCase{"NoneOnceTheWaitHasPassed", Failures("alice", 4, 0ms, "10.0.0.1"), "alice",
                       "10.0.0.1", 1000ms, 0s},
        RetryAfterCase{"TheFifthDoubles", Failures("alice", 5, 0ms, "10.0.0.1"), "alice",
                       "10.0.0.1", 500ms, 2s},
        RetryAfterCase{"WholeSecondsStayAsTheyAre", Failures("alice", 6, 0ms, "10.0.0.1"), "alice",
                       "10.0.0.1", 1000ms, 3s},
        RetryAfterCase{"AMinuteAtMost", Failures("alice", 40, 0ms, "10.0.0.1"), "alice", "10.0.0.1",
                       0ms, 60s},
        RetryAfterCase{"ANewAddressWaitsForTheName", Failures("alice", 5, 0ms), "alice", "10.0.0.2",
                       0ms, 2s},
        RetryAfterCase{"HerOwnAddressDoesNot",
                       Then({kAliceHomeLastMonth}, Failures("alice", 5, 0ms)), "alice", "10.0.0.2",
                       0ms, 0s},
        RetryAfterCase{"NorANewAddressInHerSlash64",
                       Then({kAliceIPv6LastMonth}, Failures("alice", 5, 0ms)), "alice",
                       "2001:db8:1:2::9", 0ms, 0s},
        RetryAfterCase{"AnotherSlash64WaitsForTheName",
                       Then({kAliceIPv6LastMonth}, Failures("alice", 5, 0ms)), "alice",
                       "2001:db8:1:3::5", 0ms, 2s},
        RetryAfterCase{"TheWaitOfASprayingAddress", Spray("10.9.9.9", 21), "carol", "10.9.9.9", 0ms,
                       1s},
        RetryAfterCase{"TheLongestWaitThatApplies",
                       Then(Failures("alice", 4, 0ms), Spray("10.9.9.9", 22)), "alice", "10.9.9.9",
                       0ms, 2s},
        // Her own typo and her login at home, then her phone at a new
        // address: she waits for the guesses alone, as if she had never
        // typed it.
        RetryAfterCase{"HerTypoGoesWithHerLogin",
                       Then(Failures("alice", 4, 0ms),
                            {{"alice", "10.0.0.2", 10s}, {"alice", "10.0.0.2", 11s, true}}),
                       "alice", "10.0.0.3", 11s, 0s},
        RetryAfterCase{"AndSoDoesTheDoublingItGaveTheNextGuess",
                       Then(Then(Failures("alice", 4, 0ms), {{"alice", "10.0.0.2", 10s}}),
                            {{"alice", "172.16.1.1", 12s}, {"alice", "10.0.0.2", 13s, true}}),
                       "alice", "10.0.0.3", 13s, 1s}),
    [](const testing::TestParamInfo<RetryAfterCase>& info) {
        return std::string(info.param.label);
    });

} // namespace
} // namespace ulklibrary
