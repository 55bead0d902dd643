/*
 * Looks up the X keyboard extension once, in the constructor, and asks it for the named lock
 * indicators on each Read. Without X11 support, a GUI application, an X display or the extension,
 * the constructor leaves the object unreadable and Read returns all three as off.
 */
#include "KeyboardLocks.h"

#include <QGuiApplication>

#if ULK_HAVE_X11
#include <QtGui/qguiapplication_platform.h>
#include <X11/XKBlib.h>
#endif

KeyboardLocks::KeyboardLocks() {
#if ULK_HAVE_X11
    auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (application == nullptr) {
        return;
    }
    auto* x11 = application->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || x11->display() == nullptr) {
        return;
    }
    Display* display = x11->display();
    int opcode = 0;
    int event = 0;
    int error = 0;
    int major = XkbMajorVersion;
    int minor = XkbMinorVersion;
    if (!XkbQueryExtension(display, &opcode, &event, &error, &major, &minor)) {
        return;
    }
    // By name, not by bit: keyboard maps number their indicators freely.
    capsAtom_ = XInternAtom(display, "Caps Lock", False);
    numAtom_ = XInternAtom(display, "Num Lock", False);
    scrollAtom_ = XInternAtom(display, "Scroll Lock", False);
    display_ = display;
    // Set last, so a true value implies that the display and the three atoms are filled in.
    readable_ = true;
#endif
}

KeyboardLocks::States KeyboardLocks::Read() const {
    States states;
#if ULK_HAVE_X11
    if (!readable_) {
        return states;
    }
    auto* display = static_cast<Display*>(display_);
    auto indicator = [display](unsigned long atom) {
        Bool on = False;
        // The call returns False when the keyboard has no indicator of that name, which then
        // counts as off.
        return XkbGetNamedIndicator(display, atom, nullptr, &on, nullptr, nullptr) && on;
    };
    states.caps = indicator(capsAtom_);
    states.num = indicator(numAtom_);
    states.scroll = indicator(scrollAtom_);
#endif
    return states;
}
