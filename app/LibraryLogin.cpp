#include "LibraryLogin.h"

#include "net/ServerRequestLayer.h"
#include "platform/MainWindow.h"
#include "platform/Messaging.h"
#include "session/SessionState.h"
#include "sheet/ContentsCache.h"

LoginOutcome ConnectAndCheckUser() {
    ConnectToServer();
    if (!Session().connected.load()) {
        return LoginOutcome::UnableToConnect;
    }
    // No main window to ask is an answer nobody should give, like any other.
    switch (SendMessage(MainWindow(), WM_CHECK_USER, 0, 0).value_or(-1)) {
    case 0:
        SharedContentsCache().RemoveEntries();
        return LoginOutcome::Connected;
    case 1:
        return LoginOutcome::InvalidUser;
    case 2:
        return LoginOutcome::UnableToCheck;
    default:
        return LoginOutcome::UnknownState;
    }
}

const char* LoginStatusText(LoginOutcome outcome) {
    switch (outcome) {
    case LoginOutcome::Connected:
        return "CONNECTED";
    case LoginOutcome::UnableToConnect:
        return "ERROR: UNABLE TO CONNECT";
    case LoginOutcome::InvalidUser:
        return "ERROR: INVALID USER OR PASSWORD";
    case LoginOutcome::UnableToCheck:
        return "ERROR: UNABLE TO CHECK USER";
    case LoginOutcome::UnknownState:
        break;
    }
    return "ERROR: UNKNOWN STATE";
}
