#pragma once

#include <QString>
#include <cstdint>
#include <optional>

// Connecting to the library named in the session and checking its user,
// as the library dialog's Connect button and a start-up login do it.
enum class LoginOutcome {
    Connected,       // the server accepted the user; the home page is requested
    UnableToConnect, // no connection could be opened
    InvalidUser,     // the server refused the user name or password
    UnableToCheck,   // the server could not be asked
    UnknownState,    // the main window gave an answer it should not
    TooManyAttempts, // the server holds logins back after too many failed ones
};

// The main window's answers to WM_CHECK_USER.
enum CheckUserAnswer : int {
    CHECK_USER_ACCEPTED = 0,
    CHECK_USER_REFUSED = 1,
    CHECK_USER_NOT_CHECKED = 2,
    CHECK_USER_TOO_MANY_ATTEMPTS = 3,
};

// What WM_CHECK_USER's lParam may point to (0: nothing): the main window
// fills in how long the server asked to wait before the next attempt.
struct CheckUserDetails {
    std::int32_t retryAfterSeconds = -1; // -1: the server did not say
};

// Opens the connection to Session().serverHost, asks the main window to
// check the user (WM_CHECK_USER), and after a success empties the contents
// cache, since another library's books may differ. User-interface thread.
// For TooManyAttempts, retryAfterSeconds (when given) receives the wait the
// server asked for, empty when it named none.
LoginOutcome ConnectAndCheckUser(std::optional<std::int32_t>* retryAfterSeconds = nullptr);

// The status text the library dialog (and the status bar, for a start-up
// login) shows for an outcome; retryAfterSeconds is the wait of TooManyAttempts.
QString LoginStatusText(LoginOutcome outcome,
                        std::optional<std::int32_t> retryAfterSeconds = std::nullopt);
