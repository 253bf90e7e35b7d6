// Whether a screen is on: RandR's monitors that are active. With every output off (a monitor
// switched off, unplugged, or on a KVM switch) the X screen still has its size, and the toolkit
// keeps a stand-in screen of that size; only RandR tells that nothing shows it.

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <memory>
#include <mutex>

#include "platform/platform.h"
#include "platform/x11/connection.h"

namespace brivatag {

ScreenState screen_state() {
    // Asked at every show, on the GUI thread: one connection for the life of the process, since
    // opening one costs tens of milliseconds between the scan and its card, and the question
    // itself a tenth of one. A lost connection (the server restarted) is opened again.
    // Never destroyed: closing it among the statics at exit is not worth the risk.
    static std::mutex mu;
    static auto& kept = *new std::unique_ptr<x11::Connection>;
    std::lock_guard lock(mu);
    if (!kept || !*kept || x11::Connection::is_lost(kept->dpy()))
        kept = std::make_unique<x11::Connection>();
    x11::Connection& c = *kept;
    if (!c) return ScreenState::Unknown;
    int event = 0, error = 0, major = 0, minor = 0;
    // Monitors came with RandR 1.5; a server without them has no way to say a screen is off.
    if (!XRRQueryExtension(c.dpy(), &event, &error) || !XRRQueryVersion(c.dpy(), &major, &minor) ||
        major < 1 || (major == 1 && minor < 5))
        return ScreenState::Unknown;
    // A failed request leaves the count at -1; no monitor at all gives no list.
    int n = -1;
    XRRMonitorInfo* monitors = XRRGetMonitors(c.dpy(), c.root_window(), True, &n);
    if (monitors) XRRFreeMonitors(monitors);
    if (c.round_trip() != 0 || n < 0) return ScreenState::Unknown;
    return n > 0 ? ScreenState::On : ScreenState::Off;
}

}  // namespace brivatag
