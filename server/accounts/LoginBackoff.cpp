#include "LoginBackoff.h"

#include "server/common/AddressGroup.h"

#include <algorithm>
#include <array>

namespace ulklibrary {

LoginBackoff::Keys LoginBackoff::KeysOf(std::string_view user, std::string_view address) {
    // A group is printed as an IP address or network: it holds no line feed.
    const std::string group = AddressGroup(address);
    return {"u:" + std::string(user), "a:" + group, "p:" + group + '\n' + std::string(user)};
}

LoginBackoff::Allowance LoginBackoff::ForName() const {
    return {rules_.freeFailures, Clock::duration::zero()};
}

LoginBackoff::Allowance LoginBackoff::ForAddress() const {
    return {rules_.addressFreeFailures, rules_.addressForgivesOneEvery};
}

std::chrono::seconds LoginBackoff::RetryAfter(Clock::duration wait) {
    if (wait <= Clock::duration::zero())
        return std::chrono::seconds(0);
    return std::max(std::chrono::ceil<std::chrono::seconds>(wait), std::chrono::seconds(1));
}

bool LoginBackoff::IsBlocked(std::string_view user, std::string_view address,
                             Clock::time_point now) {
    const Keys keys = KeysOf(user, address);
    std::lock_guard lock(mutex_);
    return BlockedAt(keys, now);
}

LoginBackoff::Clock::duration LoginBackoff::WaitBeforeCheck(std::string_view user,
                                                            std::string_view address,
                                                            Clock::time_point now) {
    const Keys keys = KeysOf(user, address);
    std::lock_guard lock(mutex_);
    // A wait ends only when one of the counts' waits ends, or when trust
    // comes back as the pair's own failures are forgotten; so the first time
    // a check is made is now or one of those times.
    Clock::time_point trustReturns{};
    if (const auto pair = entries_.find(keys.pair); pair != entries_.end())
        trustReturns = pair->second.lastFailure + rules_.forgetAfter + Clock::duration(1);
    const std::array<Clock::time_point, 5> candidates{now, BlockedUntil(keys.address),
                                                      BlockedUntil(keys.pair),
                                                      BlockedUntil(keys.user), trustReturns};
    Clock::time_point first = Clock::time_point::max();
    for (const Clock::time_point at : candidates)
        if (at >= now && at < first && !BlockedAt(keys, at))
            first = at;
    // Every wait has ended by the latest of them, so first is one of them.
    return first - now;
}

void LoginBackoff::Failed(std::string_view user, std::string_view address, Clock::time_point now) {
    const Keys keys = KeysOf(user, address);
    std::lock_guard lock(mutex_);
    if (entries_.size() >= rules_.maxEntries)
        Prune(now);
    const std::uint64_t serial = ++serial_;
    Entry& pair = entries_[keys.pair];
    Entry& name = entries_[keys.user];
    if (name.failures > 0 && name.lastSerial != pair.lastSerial)
        pair.othersBefore = name.lastFailure;
    Count(name, ForName(), now, serial);
    Count(entries_[keys.address], ForAddress(), now, serial);
    Count(pair, ForName(), now, serial);
}

void LoginBackoff::Succeeded(std::string_view user, std::string_view address,
                             Clock::time_point now) {
    const Keys keys = KeysOf(user, address);
    std::lock_guard lock(mutex_);
    // The user's own failures from this address, unless forgotten already:
    // the pair counts a subset of the failures of the name and the address.
    int own = 0;
    std::optional<Clock::time_point> othersLast;
    if (const auto found = entries_.find(keys.pair); found != entries_.end()) {
        const Entry& pair = found->second;
        if (now - pair.lastFailure <= rules_.forgetAfter)
            own = pair.failures;
        if (const auto name = entries_.find(keys.user); name != entries_.end())
            othersLast = name->second.lastSerial == pair.lastSerial ? pair.othersBefore
                                                                    : name->second.lastFailure;
        entries_.erase(found);
    }
    TakeOff(keys.user, own, ForName(), now, othersLast);
    // The count per address forgives with time, so the count it had at
    // another's failure is not known: its wait stays as it is.
    TakeOff(keys.address, own, ForAddress(), now, std::nullopt);
    Trust(keys.pair, now);
}

bool LoginBackoff::BlockedAt(const Keys& keys, Clock::time_point at) const {
    if (Blocked(keys.address, at) || Blocked(keys.pair, at))
        return true;
    return !Trusted(keys.pair, at) && Blocked(keys.user, at);
}

bool LoginBackoff::Blocked(const std::string& key, Clock::time_point at) const {
    return at < BlockedUntil(key);
}

LoginBackoff::Clock::time_point LoginBackoff::BlockedUntil(const std::string& key) const {
    const auto found = entries_.find(key);
    return found == entries_.end() ? Clock::time_point{} : found->second.blockedUntil;
}

// An address the user logged in from, with fewer failures of its own for the
// name since than are free. Someone guessing from the user's own address
// gets that many guesses past the wait per name for each of her logins,
// which is what a success freed for them before addresses were trusted.
bool LoginBackoff::Trusted(const std::string& pairKey, Clock::time_point at) const {
    const auto trusted = trusted_.find(pairKey);
    if (trusted == trusted_.end() || at - trusted->second > rules_.trustFor)
        return false;
    const auto pair = entries_.find(pairKey);
    if (pair == entries_.end() || at - pair->second.lastFailure > rules_.forgetAfter)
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

LoginBackoff::Clock::duration LoginBackoff::WaitAfter(int failuresBeyondFree) const {
    Clock::duration wait = rules_.firstWait;
    for (int i = 1; i < failuresBeyondFree && wait < rules_.maxWait; ++i)
        wait *= 2;
    return std::min<Clock::duration>(wait, rules_.maxWait);
}

void LoginBackoff::Count(Entry& entry, Allowance allowance, Clock::time_point now,
                         std::uint64_t serial) {
    Forgive(entry, allowance, now);
    ++entry.failures;
    entry.lastFailure = now;
    entry.lastSerial = serial;
    const int beyond = entry.failures - allowance.freeFailures;
    if (beyond > 0)
        entry.blockedUntil = now + WaitAfter(beyond);
}

void LoginBackoff::TakeOff(const std::string& key, int failures, Allowance allowance,
                           Clock::time_point now, std::optional<Clock::time_point> lastOfTheRest) {
    const auto found = entries_.find(key);
    if (found == entries_.end())
        return;
    Entry& entry = found->second;
    Forgive(entry, allowance, now);
    entry.failures -= std::min(failures, entry.failures);
    if (entry.failures == 0) {
        entries_.erase(found);
    } else if (entry.failures <= allowance.freeFailures) {
        entry.blockedUntil = {};
    } else if (failures > 0 && lastOfTheRest && *lastOfTheRest <= entry.lastFailure) {
        // The wait the failures that stay call for, had those taken off
        // never been counted; never longer than the one that held.
        entry.blockedUntil =
            std::min(entry.blockedUntil,
                     *lastOfTheRest + WaitAfter(entry.failures - allowance.freeFailures));
        entry.lastFailure = *lastOfTheRest;
    }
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
