/*
 * Decides whether a name and password may log in, spending a slow password hash only when cheaper
 * answers fail. Check screens the text, looks the user up, tries the cache of recent successes,
 * then the backoff, and last takes one of a limited number of slots for the hash. The outcome
 * feeds the backoff, and a success also fills the cache. The cache is guarded by cacheMutex_ and
 * holds keyed digests in place of passwords.
 */
#include "Accounts.h"

#include "server/common/Limits.h"
#include "server/store/LibraryStore.h"
#include "text/Utf8.h"

#include <algorithm>
#include <sodium.h>
#include <stdexcept>

namespace ulklibrary {

namespace {

constexpr std::size_t kMaxCacheEntries = 10000;

void InitialiseSodium() {
    // sodium_init returns 1 when the library is already initialised, so repeated calls pass and
    // only a negative result is an error.
    if (sodium_init() < 0)
        throw std::runtime_error("cannot initialise libsodium");
}

} // namespace

// Returns the reason for a refusal as a clause starting with "it", or nullopt when the text is
// acceptable. The limit counts code points, not bytes: "é" is two bytes but one character.
std::optional<std::string> CredentialProblem(std::string_view text, std::size_t maxCharacters) {
    if (text.empty())
        return "it is empty";
    if (!utf8::IsValid(text))
        return "it is not UTF-8 text";
    if (utf8::CountCodePoints(text) > maxCharacters)
        return "it is longer than " + std::to_string(maxCharacters) + " characters";
    for (std::size_t at = 0; at < text.size();) {
        const utf8::Decoded character = utf8::DecodeAt(text, at);
        const char32_t c = character.codePoint;
        at += character.length;
        // C1 too: the code page's five undefined bytes arrive as those.
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F))
            return "it holds a control character";
        if (c == '?' || c == '&' || c == '+' || c == '%' || c == '#')
            return std::string("it holds \"") + static_cast<char>(c) +
                   "\", which the reader cannot send";
    }
    return std::nullopt;
}

std::optional<std::string> NewUserNameProblem(std::string_view name) {
    if (auto problem = CredentialProblem(name, limits::kMaxNameCharacters))
        return problem;
    // front and back need a non-empty name, which the check above has ensured.
    if (name.front() == ' ' || name.back() == ' ')
        return "it begins or ends with a blank";
    return std::nullopt;
}

std::string HashPassword(std::string_view password) {
    InitialiseSodium();
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(hash, password.data(), password.size(),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw std::runtime_error("not enough memory to hash a password");
    // The string ends in a NUL and carries its own salt and cost settings, so nothing else has to
    // be stored to verify it.
    return hash;
}

// A configured limit of zero or less still gives one slot; with none, each hash check would end as
// Busy.
Accounts::Accounts(LibraryStore& store, Options options)
    : store_(store), options_(options), checkSlots_(std::max(1, options.maxConcurrentChecks)),
      backoff_(options.backoff) {
    static_assert(crypto_generichash_KEYBYTES == 32);
    static_assert(crypto_generichash_BYTES == kDigestBytes);
    InitialiseSodium();
    // The key is drawn anew for each Accounts object, so digests made by one mean nothing to
    // another.
    randombytes_buf(cacheKey_.data(), cacheKey_.size());
    std::array<unsigned char, 32> noise{};
    randombytes_buf(noise.data(), noise.size());
    dummyHash_ =
        HashPassword(std::string_view(reinterpret_cast<const char*>(noise.data()), noise.size()));
}

Accounts::Digest Accounts::PasswordDigest(std::string_view name, std::string_view password) const {
    Digest digest{};
    crypto_generichash_state state;
    crypto_generichash_init(&state, cacheKey_.data(), cacheKey_.size(), digest.size());
    // Hashing the length first keeps the boundary between the two texts: "ab" with "c" and "a"
    // with "bc" would otherwise give the same digest.
    const std::uint64_t nameLength = name.size();
    crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(&nameLength),
                              sizeof nameLength);
    crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(name.data()),
                              name.size());
    crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(password.data()),
                              password.size());
    crypto_generichash_final(&state, digest.data(), digest.size());
    return digest;
}

bool Accounts::CacheAccepts(std::string_view name, const Digest& digest, std::int64_t userId,
                            std::string_view storedHash) {
    std::lock_guard lock(cacheMutex_);
    const auto found = cache_.find(std::string(name));
    if (found == cache_.end())
        return false;
    CacheEntry& entry = found->second;
    const auto now = options_.now();
    if (entry.userId != userId || entry.storedHash != storedHash || now >= entry.expires) {
        cache_.erase(found); // stale: password changed, user replaced, or expired
        return false;
    }
    // A wrong password leaves the entry in place, so a stranger's guess does not cost the user the
    // cached login.
    if (sodium_memcmp(entry.digest.data(), digest.data(), digest.size()) != 0)
        return false;
    // Each hit starts the lifetime afresh, so an entry expires only after a full cacheLifetime
    // without use.
    entry.expires = now + options_.cacheLifetime;
    return true;
}

// Unlike CacheAccepts, this compares neither user id nor stored hash and leaves the entry and its
// expiry untouched, so true does not prove that the password is still current.
bool Accounts::Remembers(std::string_view name, std::string_view password) {
    const Digest digest = PasswordDigest(name, password);
    std::lock_guard lock(cacheMutex_);
    const auto found = cache_.find(std::string(name));
    return found != cache_.end() && options_.now() < found->second.expires &&
           sodium_memcmp(found->second.digest.data(), digest.data(), digest.size()) == 0;
}

void Accounts::Remember(std::string_view name, const Digest& digest, std::int64_t userId,
                        std::string_view storedHash) {
    std::lock_guard lock(cacheMutex_);
    // When full, expired entries go first; if that frees nothing, all go, and the users affected
    // pay for one full hash check at their next login.
    if (cache_.size() >= kMaxCacheEntries) {
        const auto now = options_.now();
        std::erase_if(cache_, [now](const auto& item) { return now >= item.second.expires; });
        if (cache_.size() >= kMaxCacheEntries)
            cache_.clear();
    }
    cache_[std::string(name)] = CacheEntry{userId, std::string(storedHash), digest,
                                           options_.now() + options_.cacheLifetime};
}

Accounts::Result Accounts::Throttled(Clock::duration wait) {
    return {Verdict::Throttled, 0, LoginBackoff::RetryAfter(wait)};
}

Accounts::Result Accounts::Check(std::string_view name, std::string_view password,
                                 std::string_view address) {
    // Malformed input is turned away before the store is asked and does not count as a failure in
    // the backoff.
    if (CredentialProblem(name, limits::kMaxNameCharacters) ||
        CredentialProblem(password, limits::kMaxPasswordCharacters))
        return {Verdict::Rejected, 0};

    const std::optional<LibraryStore::UserRecord> user = store_.FindUser(name);
    const Digest digest = PasswordDigest(name, password);
    // A cache hit comes before the backoff, so failures by others under this name do not lock out
    // a user whose login is remembered.
    if (user && CacheAccepts(name, digest, user->id, user->passwordHash))
        return {Verdict::Accepted, user->id};

    if (const auto wait = backoff_.WaitBeforeCheck(name, address, options_.now());
        wait > Clock::duration::zero())
        return Throttled(wait);

    // Busy says nothing about the password, so no failure is recorded.
    if (!checkSlots_.try_acquire_for(options_.waitForSlot))
        return {Verdict::Busy, 0};
    // Declared only after a slot was acquired; its destructor gives the slot back on each way out,
    // exceptions included.
    struct SlotRelease {
        std::counting_semaphore<1024>& slots;
        ~SlotRelease() { slots.release(); }
    } release{checkSlots_};
    // Asked again with the slot held: guesses sent all at once passed the
    // first look before any of them had failed, and the failures recorded
    // while this one waited must hold it back too.
    if (const auto wait = backoff_.WaitBeforeCheck(name, address, options_.now());
        wait > Clock::duration::zero())
        return Throttled(wait);
    // An unknown name is verified against the dummy hash, so it takes about as long as a known one
    // and the delay does not reveal which names exist.
    const std::string& hash = user ? user->passwordHash : dummyHash_;
    const bool verified =
        crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;

    // Recorded before the slot is given back, so that the next check to get
    // it sees this outcome.
    if (verified && user) {
        backoff_.Succeeded(name, address, options_.now());
        Remember(name, digest, user->id, user->passwordHash);
        return {Verdict::Accepted, user->id};
    }
    // Unknown names count as failures too, just like wrong passwords.
    backoff_.Failed(name, address, options_.now());
    return {Verdict::Rejected, 0};
}

} // namespace ulklibrary
