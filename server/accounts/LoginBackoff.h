#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <mutex>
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
// account of one's own does not reset a guessing run. Times are passed in,
// so the rules can be checked without waiting.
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
    void Failed(std::string_view user, std::string_view address, Clock::time_point now);
    void Succeeded(std::string_view user, std::string_view address, Clock::time_point now);

private:
    struct Entry {
        int failures = 0;
        Clock::time_point blockedUntil;
        Clock::time_point lastFailure;
        Clock::time_point forgivenUntil; // per address: failures forgiven up to here
    };
    struct Allowance {
        int freeFailures;
        Clock::duration forgivesOneEvery; // zero: all at once after forgetAfter
    };

    Allowance ForAddress() const;
    Allowance ForName() const;
    void Count(const std::string& key, Allowance allowance, Clock::time_point now);
    void Forgive(Entry& entry, Allowance allowance, Clock::time_point now) const;
    void TakeOff(const std::string& key, int failures, Allowance allowance, Clock::time_point now);
    bool Blocked(const std::string& key, Clock::time_point now) const;
    bool Trusted(const std::string& pairKey, Clock::time_point now) const;
    void Trust(const std::string& pairKey, Clock::time_point now);
    void Prune(Clock::time_point now);

    const Rules rules_;
    std::mutex mutex_; // guards entries_ and trusted_
    // "u:" + user name, "a:" + address, and "p:" + address + LF + user name
    // for the failures of one user from one address since its last success.
    std::map<std::string, Entry> entries_;
    // Pair keys of the addresses users logged in from, with the last time.
    // Kept apart from entries_, so that a flood of failures that empties
    // those never makes a user a stranger at her own address.
    std::map<std::string, Clock::time_point> trusted_;
};

} // namespace ulklibrary
