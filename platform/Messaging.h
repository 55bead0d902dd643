#pragma once

#include "WindowHandle.h"
#include "WindowMessages.h"

#include <optional>

// Send and post with the semantics of the original desktop platform, across
// threads. The user-interface thread is the thread of the application object.
//
// SendMessage from the user-interface thread calls the handler at once; from
// any other thread it blocks until the user-interface thread has handled the
// message. The result is empty when the message was not delivered: the
// window no longer exists, or the application is shutting down.
std::optional<LRESULT> SendMessage(WindowHandle window, UINT message, WPARAM wParam = 0,
                                   LPARAM lParam = 0);

// Queues the message for the user-interface thread. False when the window
// does not exist; a window that is gone by the time the message is taken
// from the queue does not receive it.
bool PostMessage(WindowHandle window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

bool IsWindow(WindowHandle window);

// Ties messaging to the current application object; the application calls
// this once it exists (message windows call it too). When the application
// object is destroyed, messaging shuts down: waiting senders return empty.
void AttachMessagingToApplication();

// Ends delivery now; worker threads blocked in SendMessage return empty.
void ShutdownMessaging();
