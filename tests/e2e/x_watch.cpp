// One window on the X server, followed event by event; the keyboard's grab.

#include "tests/e2e/x_watch.h"

#include <X11/Xlib.h>
#include <X11/extensions/shape.h>
#include <poll.h>

#include <algorithm>
#include <cstdlib>

namespace brivatag {

namespace {
Display* as_display(void* p) {
    return static_cast<Display*>(p);
}
}  // namespace

bool keyboard_grabbed(const std::string& display) {
    Display* dpy = XOpenDisplay(display.c_str());
    if (!dpy) return false;
    const int r = XGrabKeyboard(dpy, DefaultRootWindow(dpy), False, GrabModeAsync, GrabModeAsync,
                                CurrentTime);
    if (r == GrabSuccess) XUngrabKeyboard(dpy, CurrentTime);
    XCloseDisplay(dpy);
    return r == AlreadyGrabbed;
}

WindowWatch::WindowWatch(const std::string& window) {
    window_ = std::strtoul(window.c_str(), nullptr, 0);
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy || window_ == 0) return;
    dpy_ = dpy;
    int shape_error = 0;
    if (!XShapeQueryExtension(dpy, &shape_event_, &shape_error)) return;
    // Selected first, then read: a change between the two shows as an event after the reading.
    XSelectInput(dpy, window_, StructureNotifyMask);
    XShapeSelectInput(dpy, window_, ShapeNotifyMask);
    XWindowAttributes a{};
    if (!XGetWindowAttributes(dpy, window_, &a)) return;
    int bounding = 0, clip = 0, bx = 0, by = 0, cx = 0, cy = 0;
    unsigned bw = 0, bh = 0, cw = 0, ch = 0;
    XShapeQueryExtents(dpy, window_, &bounding, &bx, &by, &bw, &bh, &clip, &cx, &cy, &cw, &ch);
    {
        std::lock_guard lock(mu_);
        mapped_ = a.map_state != IsUnmapped;
        x_ = a.x;
        w_ = a.width;
        shaped_ = bounding != 0;
        shape_x_ = bx;
        shape_w_ = static_cast<int>(bw);
        note();
    }
    ok_ = true;
    thread_ = std::thread([this] { run(); });
}

WindowWatch::~WindowWatch() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (dpy_) XCloseDisplay(as_display(dpy_));
}

DrawnSpan WindowWatch::drawn() const {
    std::lock_guard lock(mu_);
    return drawn_;
}

void WindowWatch::note() {
    if (!mapped_) return;
    int left = x_, right = x_ + w_;
    if (shaped_) {
        left = std::max(left, x_ + shape_x_);
        right = std::min(right, x_ + shape_x_ + shape_w_);
    }
    if (right <= left) return;  // nothing of it drawn
    if (!drawn_.seen) {
        drawn_ = {true, left, right};
        return;
    }
    drawn_.left = std::min(drawn_.left, left);
    drawn_.right = std::max(drawn_.right, right);
}

void WindowWatch::run() {
    Display* dpy = as_display(dpy_);
    pollfd reading{ConnectionNumber(dpy), POLLIN, 0};
    while (!stop_) {
        if (XPending(dpy) == 0) {
            poll(&reading, 1, 50);
            continue;
        }
        XEvent ev;
        XNextEvent(dpy, &ev);
        std::lock_guard lock(mu_);
        if (ev.type == ConfigureNotify && ev.xconfigure.window == window_) {
            x_ = ev.xconfigure.x;
            w_ = ev.xconfigure.width;
        } else if (ev.type == MapNotify) {
            mapped_ = true;
        } else if (ev.type == UnmapNotify) {
            mapped_ = false;
        } else if (ev.type == shape_event_) {
            const auto& s = reinterpret_cast<const XShapeEvent&>(ev);
            if (s.kind != ShapeBounding) continue;
            shaped_ = s.shaped != 0;
            shape_x_ = s.x;
            shape_w_ = static_cast<int>(s.width);
        } else {
            continue;
        }
        note();
    }
}

}  // namespace brivatag
