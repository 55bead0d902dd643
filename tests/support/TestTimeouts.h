#pragma once

#include "net/HttpSession.h"

#include <chrono>

// Request limits for tests: a short one where a row tests that limit, long
// ones that no row reaches, so that a row ending with its short limit's
// failure shows that limit worked, and a row testing no limit ends as its
// reply says however slow the machine.
namespace test {

inline constexpr std::chrono::milliseconds kShortLimit{300};
inline constexpr std::chrono::milliseconds kLongLimit{60'000};

inline HttpTimeouts LongTimeouts() {
    HttpTimeouts timeouts;
    timeouts.connectTimeout = kLongLimit;
    timeouts.stallTimeout = kLongLimit;
    timeouts.textDownloadTimeout = kLongLimit;
    timeouts.pictureDownloadTimeout = kLongLimit;
    timeouts.exchangeTimeout = kLongLimit;
    return timeouts;
}

// Every limit long but the one named, which is short.
inline HttpTimeouts WithShortLimit(std::chrono::milliseconds HttpTimeouts::*limit) {
    HttpTimeouts timeouts = LongTimeouts();
    timeouts.*limit = kShortLimit;
    return timeouts;
}

} // namespace test
