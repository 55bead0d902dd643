#pragma once

// Shows the wait cursor over the whole application for its lifetime; nested
// wait cursors stack.
class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};
