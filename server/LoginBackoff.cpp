#include "LoginBackoff.h"

#include <algorithm>

namespace ulklibrary {

namespace {

std::string UserKey(std::string_view user) {
    return "u:" + std::string(user);
}
std::string AddressKey(std::string_view address) {
    return "a:" + std::string(address);
}
// An address is printed as an IP address: it holds no line feed.
std::string PairKey(std::string_view user, std::string_view address) {
    return "p:" + std::string(address) + '\n' + std::string(user);
}

} // namespace

bool LoginBackoff::IsBlocked(std::string_view user, std::string_view address,
                             Clock::time_point now) {
    std::lock_guard lock(mutex_);
    return Blocked(UserKey(user), now) || Blocked(AddressKey(address), now);
}

void LoginBackoff::Failed(std::string_view user, std::string_view address, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    if (entries_.size() >= rules_.maxEntries)
        Prune(now);
    Count(UserKey(user), now);
    Count(AddressKey(address), now);
    Count(PairKey(user, address), now);
}

void LoginBackoff::Succeeded(std::string_view user, std::string_view address,
                             Clock::time_point now) {
    std::lock_guard lock(mutex_);
    entries_.erase(UserKey(user));
    // The user's own failures from this address, unless forgotten already:
    // the pair counts a subset of the address's failures, and a pause long
    // enough to forget the pair has reset the address's count as well.
    int own = 0;
    if (const auto pair = entries_.find(PairKey(user, address)); pair != entries_.end()) {
        if (now - pair->second.lastFailure <= rules_.forgetAfter)
            own = pair->second.failures;
        entries_.erase(pair);
    }
    const auto found = entries_.find(AddressKey(address));
    if (found == entries_.end())
        return;
    Entry& entry = found->second;
    entry.failures -= std::min(own, entry.failures);
    if (entry.failures == 0)
        entries_.erase(found);
    else if (entry.failures <= rules_.freeFailures)
        entry.blockedUntil = {};
}

bool LoginBackoff::Blocked(const std::string& key, Clock::time_point now) const {
    const auto found = entries_.find(key);
    return found != entries_.end() && now < found->second.blockedUntil;
}

void LoginBackoff::Count(const std::string& key, Clock::time_point now) {
    Entry& entry = entries_[key];
    if (entry.failures > 0 && now - entry.lastFailure > rules_.forgetAfter)
        entry.failures = 0;
    ++entry.failures;
    entry.lastFailure = now;
    const int beyond = entry.failures - rules_.freeFailures;
    if (beyond <= 0)
        return;
    auto wait = rules_.firstWait;
    for (int i = 1; i < beyond && wait < rules_.maxWait; ++i)
        wait *= 2;
    entry.blockedUntil = now + std::min(wait, rules_.maxWait);
}

void LoginBackoff::Prune(Clock::time_point now) {
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (now - it->second.lastFailure > rules_.forgetAfter && now >= it->second.blockedUntil)
            it = entries_.erase(it);
        else
            ++it;
    }
    // Still full: a flood of fresh names. Forgetting them all is safer than
    // growing without bound; the per-address entries come back at once.
    if (entries_.size() >= rules_.maxEntries)
        entries_.clear();
}

} // namespace ulklibrary
