// A window of ours that must never be given the keyboard focus by the window manager.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <vector>

#include "platform/platform.h"
#include "platform/x11/connection.h"

namespace brivatag {

void refuse_focus(WindowHandle window) {
    if (window == 0) return;
    x11::Connection c;
    if (!c) return;
    Display* dpy = c.dpy();
    // A window that lists WM_TAKE_FOCUS asks the window manager to offer it the focus (on a click
    // or when the pointer enters it), and the toolkit then takes it from the POS. Without the
    // protocol and with its input hint off, the window is never focused.
    const Atom take_focus = XInternAtom(dpy, "WM_TAKE_FOCUS", False);
    Atom* protocols = nullptr;
    int n = 0;
    if (XGetWMProtocols(dpy, window, &protocols, &n) != 0) {
        std::vector<Atom> remaining;
        for (int i = 0; i < n; ++i)
            if (protocols[i] != take_focus) remaining.push_back(protocols[i]);
        if (static_cast<int>(remaining.size()) != n)
            XSetWMProtocols(dpy, window, remaining.data(), static_cast<int>(remaining.size()));
        XFree(protocols);
    }
    c.round_trip();
}

}  // namespace brivatag
