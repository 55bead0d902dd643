/*
 * Runs one login attempt against the session's host and turns its result into text for the user.
 * ConnectAndCheckUser opens the connection, then has the main window check the user and maps its
 * answer to an outcome. Callers pass that outcome, with any wait the server asked for, to
 * LoginStatusText.
 */
#include "LibraryLogin.h"

#include "net/ServerRequestLayer.h"
#include "platform/MainWindow.h"
#include "platform/Messaging.h"
#include "res/StringTable.h"
#include "session/SessionState.h"
#include "sheet/ContentsCache.h"

#include <algorithm>

namespace {

// A longer wait than this is no back-off a library means: the text then
// names no time.
constexpr std::int32_t kLongestWaitShown = 24 * 60 * 60;

QString TooManyAttemptsText(std::optional<std::int32_t> seconds) {
    // 86400 seconds is still shown; 86401, a negative number or no value gives the text without a
    // time.
    if (!seconds || *seconds < 0 || *seconds > kLongestWaitShown) {
        return LoadStringResource(IDS_TOO_MANY_ATTEMPTS_RETRY_LATER);
    }
    // A wait of 0 seconds is one under a second, not none.
    return LoadStringResource(IDS_TOO_MANY_ATTEMPTS_RETRY_IN).arg(std::max(*seconds, 1));
}

} // namespace

LoginOutcome ConnectAndCheckUser(std::optional<std::int32_t>* retryAfterSeconds) {
    ConnectToServer();
    // ConnectToServer's result is read from the session's flag.
    if (!Session().connected.load()) {
        return LoginOutcome::UnableToConnect;
    }
    CheckUserDetails details;
    // No main window to ask is an answer nobody should give, like any other.
    switch (SendMessage(MainWindow(), WM_CHECK_USER, 0, reinterpret_cast<LPARAM>(&details))
                .value_or(-1)) {
    case CHECK_USER_ACCEPTED:
        SharedContentsCache().RemoveEntries();
        return LoginOutcome::Connected;
    case CHECK_USER_REFUSED:
        return LoginOutcome::InvalidUser;
    case CHECK_USER_NOT_CHECKED:
        return LoginOutcome::UnableToCheck;
    case CHECK_USER_TOO_MANY_ATTEMPTS:
        // Written only for this outcome; otherwise the caller's value stays untouched. A wait of 0
        // is passed on as 0, while -1 becomes empty.
        if (retryAfterSeconds != nullptr) {
            *retryAfterSeconds = details.retryAfterSeconds >= 0
                                     ? std::optional<std::int32_t>(details.retryAfterSeconds)
                                     : std::nullopt;
        }
        return LoginOutcome::TooManyAttempts;
    default:
        return LoginOutcome::UnknownState;
    }
}

QString LoginStatusText(LoginOutcome outcome, std::optional<std::int32_t> retryAfterSeconds) {
    switch (outcome) {
    case LoginOutcome::Connected:
        return QStringLiteral("CONNECTED");
    case LoginOutcome::UnableToConnect:
        return QStringLiteral("ERROR: UNABLE TO CONNECT");
    case LoginOutcome::InvalidUser:
        return QStringLiteral("ERROR: INVALID USER OR PASSWORD");
    case LoginOutcome::UnableToCheck:
        return QStringLiteral("ERROR: UNABLE TO CHECK USER");
    case LoginOutcome::TooManyAttempts:
        return TooManyAttemptsText(retryAfterSeconds);
    // Shares the final return, which also catches a value outside the enumeration.
    case LoginOutcome::UnknownState:
        break;
    }
    return QStringLiteral("ERROR: UNKNOWN STATE");
}
