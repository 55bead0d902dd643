#pragma once

// Connecting to the library named in the session and checking its user,
// as the library dialog's Connect button and a start-up login do it.
enum class LoginOutcome {
    Connected,       // the server accepted the user; the home page is requested
    UnableToConnect, // no connection could be opened
    InvalidUser,     // the server refused the user name or password
    UnableToCheck,   // the server could not be asked
    UnknownState,    // the main window gave an answer it should not
};

// Opens the connection to Session().serverHost, asks the main window to
// check the user (WM_CHECK_USER), and after a success empties the contents
// cache, since another library's books may differ. User-interface thread.
LoginOutcome ConnectAndCheckUser();

// The status text the library dialog shows for an outcome.
const char* LoginStatusText(LoginOutcome outcome);
