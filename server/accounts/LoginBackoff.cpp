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

LoginBackoff::Allowance LoginBackoff::ForName() const {
    return {rules_.freeFailures, Clock::duration::zero()};
}

LoginBackoff::Allowance LoginBackoff::ForAddress() const {
    return {rules_.addressFreeFailures, rules_.addressForgivesOneEvery};
}

bool LoginBackoff::IsBlocked(std::string_view user, std::string_view address,
                             Clock::time_point now) {
    std::lock_guard lock(mutex_);
    const std::string pair = PairKey(user, address);
    if (Blocked(AddressKey(address), now) || Blocked(pair, now))
        return true;
    return !Trusted(pair, now) && Blocked(UserKey(user), now);
}

void LoginBackoff::Failed(std::string_view user, std::string_view address, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    if (entries_.size() >= rules_.maxEntries)
        Prune(now);
    Count(UserKey(user), ForName(), now);
    Count(AddressKey(address), ForAddress(), now);
    Count(PairKey(user, address), ForName(), now);
}

void LoginBackoff::Succeeded(std::string_view user, std::string_view address,
                             Clock::time_point now) {
    std::lock_guard lock(mutex_);
    const std::string pair = PairKey(user, address);
    // The user's own failures from this address, unless forgotten already:
    // the pair counts a subset of the failures of the name and the address.
    int own = 0;
    if (const auto found = entries_.find(pair); found != entries_.end()) {
        if (now - found->second.lastFailure <= rules_.forgetAfter)
            own = found->second.failures;
        entries_.erase(found);
    }
    TakeOff(UserKey(user), own, ForName(), now);
    TakeOff(AddressKey(address), own, ForAddress(), now);
    Trust(pair, now);
}

bool LoginBackoff::Blocked(const std::string& key, Clock::time_point now) const {
    const auto found = entries_.find(key);
    return found != entries_.end() && now < found->second.blockedUntil;
}

// An address the user logged in from, with fewer failures of its own for the
// name since than are free. Someone guessing from the user's own address
// gets that many guesses past the wait per name for each of her logins,
// which is what a success freed for them before addresses were trusted.
bool LoginBackoff::Trusted(const std::string& pairKey, Clock::time_point now) const {
    const auto trusted = trusted_.find(pairKey);
    if (trusted == trusted_.end() || now - trusted->second > rules_.trustFor)
        return false;
    const auto pair = entries_.find(pairKey);
    if (pair == entries_.end() || now - pair->second.lastFailure > rules_.forgetAfter)
        return true;
    return pair->second.failures < rules_.freeFailures;
}

void LoginBackoff::Trust(const std::string& pairKey, Clock::time_point now) {
    if (trusted_.size() >= rules_.maxEntries && !trusted_.contains(pairKey)) {
        std::erase_if(trusted_,
                      [&](const auto& item) { return now - item.second > rules_.trustFor; });
        // Still full: forget the address logged in from longest ago.
        if (trusted_.size() >= rules_.maxEntries)
            trusted_.erase(
                std::min_element(trusted_.begin(), trusted_.end(),
                                 [](const auto& a, const auto& b) { return a.second < b.second; }));
    }
    trusted_[pairKey] = now;
}

void LoginBackoff::Forgive(Entry& entry, Allowance allowance, Clock::time_point now) const {
    if (allowance.forgivesOneEvery == Clock::duration::zero()) {
        if (entry.failures > 0 && now - entry.lastFailure > rules_.forgetAfter)
            entry.failures = 0;
        return;
    }
    if (entry.failures == 0) {
        entry.forgivenUntil = now;
        return;
    }
    const auto steps = (now - entry.forgivenUntil) / allowance.forgivesOneEvery;
    if (steps <= 0)
        return;
    entry.failures -= static_cast<int>(std::min<decltype(steps)>(steps, entry.failures));
    entry.forgivenUntil =
        entry.failures == 0 ? now : entry.forgivenUntil + steps * allowance.forgivesOneEvery;
}

void LoginBackoff::Count(const std::string& key, Allowance allowance, Clock::time_point now) {
    Entry& entry = entries_[key];
    Forgive(entry, allowance, now);
    ++entry.failures;
    entry.lastFailure = now;
    const int beyond = entry.failures - allowance.freeFailures;
    if (beyond <= 0)
        return;
    auto wait = rules_.firstWait;
    for (int i = 1; i < beyond && wait < rules_.maxWait; ++i)
        wait *= 2;
    entry.blockedUntil = now + std::min(wait, rules_.maxWait);
}

void LoginBackoff::TakeOff(const std::string& key, int failures, Allowance allowance,
                           Clock::time_point now) {
    const auto found = entries_.find(key);
    if (found == entries_.end())
        return;
    Entry& entry = found->second;
    Forgive(entry, allowance, now);
    entry.failures -= std::min(failures, entry.failures);
    if (entry.failures == 0)
        entries_.erase(found);
    else if (entry.failures <= allowance.freeFailures)
        entry.blockedUntil = {};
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
