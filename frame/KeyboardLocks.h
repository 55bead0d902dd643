#pragma once

// The state of the three lock keys, for the status bar's CAP, NUM and SCRL
// indicators. On X11 it is read from the keyboard extension of the display;
// elsewhere (the offscreen platform, Wayland) the lock state cannot be read
// and Readable() is false: the indicators then stay blank.
class KeyboardLocks {
public:
    struct States {
        bool caps = false;
        bool num = false;
        bool scroll = false;
    };

    KeyboardLocks();

    bool Readable() const { return readable_; }
    // The current state; all off when not readable.
    States Read() const;

private:
    bool readable_ = false;
    void* display_ = nullptr;    // the X display, when there is one
    unsigned long capsAtom_ = 0; // X atoms of the indicators' names
    unsigned long numAtom_ = 0;
    unsigned long scrollAtom_ = 0;
};
