#pragma once

#include "WindowHandle.h"
#include "WindowMessages.h"

// Base of every window that receives numbered messages. Construction gives
// the window a handle; destruction (or an earlier ReleaseHandle) withdraws it,
// after which messages to the handle are no longer delivered.
// Create and destroy message windows on the user-interface thread only.
class MessageWindow {
public:
    MessageWindow(const MessageWindow&) = delete;
    MessageWindow& operator=(const MessageWindow&) = delete;

    WindowHandle Handle() const { return handle_; }

    // Handles one message on the user-interface thread; the result goes back
    // to the sender.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) = 0;

protected:
    MessageWindow();
    virtual ~MessageWindow();

    // Lets a derived class stop delivery before it starts tearing itself down.
    void ReleaseHandle();

private:
    WindowHandle handle_;
};
