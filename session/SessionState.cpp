#include "SessionState.h"

SessionState& Session() {
    // Never destroyed: worker threads may still read it while the process exits.
    static auto* session = new SessionState();
    return *session;
}
