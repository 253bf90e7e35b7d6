#pragma once
// Private to the X11 layer: connections of our own to the X server. Qt keeps its connection to
// itself; every thread of ours that talks to the server opens one of these.

#include <X11/Xlib.h>

namespace brivatag::x11 {

// One connection to $DISPLAY, closed with the object. Protocol errors on it (a window that went
// away meanwhile, a refused focus) are counted and never reach the process-wide handler, whose
// default ends the process.
class Connection {
  public:
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    explicit operator bool() const { return dpy_ != nullptr; }
    Display* dpy() const { return dpy_; }
    Window root_window() const { return DefaultRootWindow(dpy_); }

    // Waits until the server has handled every request sent; returns how many of them failed
    // since the previous call.
    int round_trip();

    // Hands the connection over for the rest of the process (the hook's thread keeps its own).
    Display* release();

    // Whether the connection broke (the server went away); every later call then fails at once.
    static bool is_lost(Display* dpy);

  private:
    Display* dpy_ = nullptr;
    int slot_ = -1;
};

// A WINDOW-typed property of `window`, or 0 when it is absent or the window is gone.
Window read_window_property(Display* dpy, Window window, Atom property);

// Whether `window` carries the property at all.
bool has_property(Display* dpy, Window window, Atom property);

}  // namespace brivatag::x11
