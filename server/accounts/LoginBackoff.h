#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace ulklibrary {

// Slows down password guessing without locking the rightful user out.
//
// Failed logins are counted three ways: per user name (from anywhere), per
// user name from one address, and per address (for all names together).
// Past a few free failures, attempts for that count are refused without a
// hash check until a waiting time has passed, doubling with each failure up
// to a cap.
//
// - The wait per name holds back guessing from many addresses. It does not
//   hold back an address the user has logged in from before (within
//   trustFor), while that address has few failures of its own for the name:
//   guessing from elsewhere cannot keep her out of her own account.
// - The count per name and address makes the one typing the wrong password
//   wait, at any address.
// - The count per address allows many failures, and forgives one every
//   addressForgivesOneEvery, so the typing mistakes of the many users behind
//   one address (a school, an office) never keep another of them out, while
//   one address spraying guesses at many names is still held back.
//
// A success takes the user's own failures from that address off the counts
// per name and per address; failures of others stay, so logging in to an
// account of one's own does not reset a guessing run. The wait per name
// left then is counted from the last failure that stays. Times are passed
// in, so the rules can be checked without waiting.
//
// An address here is what AddressGroup makes of it: an IPv6 /64 counts as
// one address, and a v4-mapped address as its IPv4 address, in every count
// and in the addresses users logged in from.
class LoginBackoff {
public:
    using Clock = std::chrono::steady_clock;

    struct Rules {
        int freeFailures = 3;         // per name, and per name from one address
        int addressFreeFailures = 20; // per address, all names together
        std::chrono::seconds addressForgivesOneEvery{60};
        std::chrono::milliseconds firstWait{1000}; // then doubled per failure
        std::chrono::milliseconds maxWait{60000};
        std::chrono::minutes forgetAfter{15}; // idle counts start again
        std::chrono::hours trustFor{24 * 30}; // an address a user logged in from
        std::size_t maxEntries = 100000;      // memory cap against floods
    };

    LoginBackoff() : LoginBackoff(Rules{}) {}
    explicit LoginBackoff(Rules rules) : rules_(rules) {}

    bool IsBlocked(std::string_view user, std::string_view address, Clock::time_point now);
    // How long until a check would be made for user from address; zero when
    // one would be made now.
    Clock::duration WaitBeforeCheck(std::string_view user, std::string_view address,
                                    Clock::time_point now);
    void Failed(std::string_view user, std::string_view address, Clock::time_point now);
    void Succeeded(std::string_view user, std::string_view address, Clock::time_point now);

    // A wait as the client is told it: whole seconds, rounded up so that a
    // client that waits that long finds the check made, and at least 1; 0
    // for no wait.
    static std::chrono::seconds RetryAfter(Clock::duration wait);

private:
    struct Entry {
        int failures = 0;
        Clock::time_point blockedUntil;
        Clock::time_point lastFailure;
        Clock::time_point forgivenUntil; // per address: failures forgiven up to here
        std::uint64_t lastSerial = 0;    // which failure was the last, in the order of all
        // Per name and address: the name's last failure from elsewhere as of
        // this pair's last failure, if any; a success here counts the name's
        // wait from it when this pair's failure was the name's last.
        std::optional<Clock::time_point> othersBefore;
    };
    struct Allowance {
        int freeFailures;
        Clock::duration forgivesOneEvery; // zero: all at once after forgetAfter
    };
    struct Keys {
        std::string user, address, pair;
    };

    static Keys KeysOf(std::string_view user, std::string_view address);
    Allowance ForAddress() const;
    Allowance ForName() const;
    Clock::duration WaitAfter(int failuresBeyondFree) const;
    void Count(Entry& entry, Allowance allowance, Clock::time_point now, std::uint64_t serial);
    void Forgive(Entry& entry, Allowance allowance, Clock::time_point now) const;
    // Takes failures off key's count; when the rest's last failure is known,
    // the wait is counted from it.
    void TakeOff(const std::string& key, int failures, Allowance allowance, Clock::time_point now,
                 std::optional<Clock::time_point> lastOfTheRest);
    bool BlockedAt(const Keys& keys, Clock::time_point at) const;
    bool Blocked(const std::string& key, Clock::time_point at) const;
    Clock::time_point BlockedUntil(const std::string& key) const;
    bool Trusted(const std::string& pairKey, Clock::time_point at) const;
    void Trust(const std::string& pairKey, Clock::time_point now);
    void Prune(Clock::time_point now);

    const Rules rules_;
    std::mutex mutex_;         // guards entries_, trusted_ and serial_
    std::uint64_t serial_ = 0; // failures recorded so far
    // "u:" + user name, "a:" + address group, and "p:" + address group + LF +
    // user name for the failures of one user from one address since its
    // last success.
    std::map<std::string, Entry> entries_;
    // Pair keys of the addresses users logged in from, with the last time.
    // Kept apart from entries_, so that a flood of failures that empties
    // those never makes a user a stranger at her own address.
    std::map<std::string, Clock::time_point> trusted_;
};

} // namespace ulklibrary
