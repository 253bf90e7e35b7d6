#pragma once
// Input and events on an X connection of the benchmark's own, for timing the program from outside:
// a scanner's burst and a click through XTest, and X events read with a deadline.

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <poll.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

namespace brivatag::bench {

using clk = std::chrono::steady_clock;

// The code's digits `gap` apart, then Enter; the time of the Enter press.
inline clk::time_point scan_digits(Display* d, const std::string& code, clk::duration gap) {
    auto tap = [d](KeySym ks) {
        const KeyCode kc = XKeysymToKeycode(d, ks);
        XTestFakeKeyEvent(d, kc, True, 0);
        XTestFakeKeyEvent(d, kc, False, 0);
        XFlush(d);
    };
    for (char c : code) {
        tap(XK_0 + (c - '0'));
        std::this_thread::sleep_for(gap);
    }
    const KeyCode enter = XKeysymToKeycode(d, XK_Return);
    XTestFakeKeyEvent(d, enter, True, 0);
    XFlush(d);
    const auto t = clk::now();
    XTestFakeKeyEvent(d, enter, False, 0);
    XFlush(d);
    return t;
}

inline void click(Display* d, int x, int y) {
    XTestFakeMotionEvent(d, -1, x, y, 0);
    XTestFakeButtonEvent(d, 1, True, 0);
    XTestFakeButtonEvent(d, 1, False, 0);
    XFlush(d);
}

// Drops every event received so far.
inline void drain(Display* d) {
    XSync(d, False);
    while (XPending(d)) {
        XEvent e;
        XNextEvent(d, &e);
    }
}

// The time at which the next event of `w` that `accept` takes was read, within `limit`.
template <class Accept>
std::optional<clk::time_point> next_event(Display* d, Window w, clk::duration limit,
                                          Accept accept) {
    const auto deadline = clk::now() + limit;
    for (;;) {
        while (XPending(d)) {
            XEvent e;
            XNextEvent(d, &e);
            const auto t = clk::now();
            if (e.xany.window == w && accept(e)) return t;
        }
        const auto left = deadline - clk::now();
        if (left <= clk::duration::zero()) return std::nullopt;
        pollfd p{ConnectionNumber(d), POLLIN, 0};
        ::poll(&p, 1, static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count()));
    }
}

}  // namespace brivatag::bench
