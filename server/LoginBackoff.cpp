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
}

void LoginBackoff::Succeeded(std::string_view user, std::string_view address) {
    std::lock_guard lock(mutex_);
    entries_.erase(UserKey(user));
    entries_.erase(AddressKey(address));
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
