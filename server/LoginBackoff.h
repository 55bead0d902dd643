#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace ulklibrary {

// Slows down password guessing: after a few failed logins for one user name
// or from one address, further attempts for it are refused without a hash
// check until a waiting time has passed, doubling with each failure up to a
// cap. A success clears the user's count and takes that user's own failures
// off the address's count; other users' failures from the address stay, so
// logging in to an account of one's own does not reset a guessing run.
// Times are passed in, so the rules can be checked without waiting.
class LoginBackoff {
public:
    using Clock = std::chrono::steady_clock;

    struct Rules {
        int freeFailures = 3;                      // failures before any waiting
        std::chrono::milliseconds firstWait{1000}; // then doubled per failure
        std::chrono::milliseconds maxWait{60000};
        std::chrono::minutes forgetAfter{15}; // idle entries are dropped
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
    };

    void Count(const std::string& key, Clock::time_point now);
    bool Blocked(const std::string& key, Clock::time_point now) const;
    void Prune(Clock::time_point now);

    const Rules rules_;
    std::mutex mutex_; // guards entries_
    // "u:" + user name, "a:" + address, and "p:" + address + LF + user name
    // for the failures of one user from one address.
    std::map<std::string, Entry> entries_;
};

} // namespace ulklibrary
