#pragma once

#include "LoginBackoff.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <semaphore>
#include <string>
#include <string_view>
#include <unordered_map>

namespace ulklibrary {

class LibraryStore;

// Why a user name or password cannot be used, or nothing when it can. Both
// are UTF-8 (as the terminal and the decoded request give them), compared
// as such, and capped in characters. They travel unescaped in older
// readers' URLs, so "?", "&", "+", "%" and "#" are refused, as are control
// characters; a blank is allowed (it travels as "+").
std::optional<std::string> CredentialProblem(std::string_view text, std::size_t maxCharacters);

// As CredentialProblem, for a new user name, which also may not begin or end
// with a blank: " bob" would look like "bob" everywhere it is shown.
std::optional<std::string> NewUserNameProblem(std::string_view name);

// An argon2id hash string (libsodium's crypto_pwhash_str, interactive cost).
std::string HashPassword(std::string_view password);

// Checks the user name and password that most commands carry.
//
// A full check is an argon2id verification: costly on purpose, so at most
// maxConcurrentChecks run at once, and an unknown user costs the same as a
// known one (a dummy hash is verified). A verified password is remembered for
// cacheLifetime as a keyed hash under a random key made for this process,
// compared in constant time; the entry also remembers the stored hash it was
// verified against, so a password changed or a user removed (also by another
// process) drops it at the next check. Each use renews the entry: a user who
// keeps reading is never sent to a full check, and so never meets the
// backoff that someone guessing at her name may have started.
class Accounts {
public:
    struct Options {
        int maxConcurrentChecks = 2;
        std::chrono::seconds cacheLifetime{300};
        std::chrono::seconds waitForSlot{5}; // then the check is refused as busy
        LoginBackoff::Rules backoff{};
        // The clock of the cache and the backoff; tests pass their own.
        std::function<std::chrono::steady_clock::time_point()> now = std::chrono::steady_clock::now;
    };

    enum class Verdict { Accepted, Rejected, Throttled, Busy };
    struct Result {
        Verdict verdict = Verdict::Rejected;
        std::int64_t userId = 0; // set when accepted
        // When throttled: the time until a check would be made for this name
        // from this address, as LoginBackoff::RetryAfter tells it.
        std::chrono::seconds retryAfter{0};
    };

    Accounts(LibraryStore& store, Options options);
    explicit Accounts(LibraryStore& store) : Accounts(store, Options{}) {}

    Result Check(std::string_view name, std::string_view password, std::string_view address);

    // True when Check would find name and password in the cache, so need no
    // hash; quick, and changes nothing. Check still looks at the store.
    bool Remembers(std::string_view name, std::string_view password);

private:
    using Clock = std::chrono::steady_clock;
    static constexpr std::size_t kDigestBytes = 32;
    using Digest = std::array<unsigned char, kDigestBytes>;

    struct CacheEntry {
        std::int64_t userId = 0;
        std::string storedHash;
        Digest digest{};
        Clock::time_point expires;
    };

    static Result Throttled(Clock::duration wait);
    Digest PasswordDigest(std::string_view name, std::string_view password) const;
    bool CacheAccepts(std::string_view name, const Digest& digest, std::int64_t userId,
                      std::string_view storedHash);
    void Remember(std::string_view name, const Digest& digest, std::int64_t userId,
                  std::string_view storedHash);

    LibraryStore& store_;
    const Options options_;
    std::array<unsigned char, 32> cacheKey_{}; // random, per process
    std::string dummyHash_;                    // verified for unknown users
    std::counting_semaphore<1024> checkSlots_;
    LoginBackoff backoff_; // has its own lock

    std::mutex cacheMutex_; // guards cache_
    std::unordered_map<std::string, CacheEntry> cache_;
};

} // namespace ulklibrary
