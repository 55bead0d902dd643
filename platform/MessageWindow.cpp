/*
 * Ties a window's entry in the registry to the object's lifetime.
 */
#include "MessageWindow.h"

#include "Messaging.h"
#include "WindowRegistry.h"

MessageWindow::MessageWindow() {
    AttachMessagingToApplication();
    handle_ = WindowRegistry::Instance().Register(this);
}

MessageWindow::~MessageWindow() {
    ReleaseHandle();
}

void MessageWindow::ReleaseHandle() {
    // Clearing the handle makes a second call harmless, as when the destructor follows an early
    // release.
    if (handle_) {
        WindowRegistry::Instance().Unregister(handle_);
        handle_ = WindowHandle();
    }
}
