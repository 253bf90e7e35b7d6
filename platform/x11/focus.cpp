// The foreground window and focusing another program's window. With a window manager that speaks
// EWMH the manager owns activation, so we ask it; without one we set the focus ourselves.

#include <X11/Xatom.h>

#include <chrono>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "platform/x11/connection.h"

namespace brivatag {

using x11::Connection;

namespace {

Atom atom(Display* dpy, const char* name) {
    return XInternAtom(dpy, name, False);
}

// A manager announces itself with a check window that names itself; a stale announcement left
// by a manager that died names a window that is gone.
bool has_ewmh(Display* dpy, Window root_window) {
    Atom check = atom(dpy, "_NET_SUPPORTING_WM_CHECK");
    Window w = x11::read_window_property(dpy, root_window, check);
    return w != 0 && x11::read_window_property(dpy, w, check) == w;
}

Window parent_of(Display* dpy, Window window) {
    Window root_window = 0, parent_window = 0, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(dpy, window, &root_window, &parent_window, &children, &n)) return 0;
    if (children) XFree(children);
    return parent_window;
}

// The child of the root window that holds `window`: the manager's frame, or the window itself
// when nothing reparented it.
Window top_of(Display* dpy, Window window, Window root_window) {
    for (Window w = window; w != 0;) {
        Window parent_window = parent_of(dpy, w);
        if (parent_window == root_window || parent_window == 0) return w;
        w = parent_window;
    }
    return window;
}

// The manager activates client windows (the ones with WM_STATE), not its frames nor a widget
// inside a client: look up from `window`, then down from its top-level.
Window client_of(Display* dpy, Window window, Window root_window) {
    Atom wm_state = atom(dpy, "WM_STATE");
    for (Window w = window; w != 0 && w != root_window; w = parent_of(dpy, w))
        if (x11::has_property(dpy, w, wm_state)) return w;
    // Frames are shallow; three levels cover the managers in use.
    std::vector<Window> current{top_of(dpy, window, root_window)}, next_level;
    for (int depth = 0; depth < 3 && !current.empty(); ++depth) {
        next_level.clear();
        for (Window w : current) {
            Window r = 0, p = 0, *children = nullptr;
            unsigned n = 0;
            if (!XQueryTree(dpy, w, &r, &p, &children, &n)) continue;
            for (unsigned i = 0; i < n; ++i) {
                if (x11::has_property(dpy, children[i], wm_state)) {
                    Window client = children[i];
                    XFree(children);
                    return client;
                }
                next_level.push_back(children[i]);
            }
            if (children) XFree(children);
        }
        current.swap(next_level);
    }
    return window;
}

// A real server timestamp, as EWMH asks of activation requests: the time of a property change
// on a throw-away window of ours.
Time server_time(Display* dpy, Window root_window) {
    Window w = XCreateSimpleWindow(dpy, root_window, -10, -10, 1, 1, 0, 0, 0);
    XSelectInput(dpy, w, PropertyChangeMask);
    Atom mark = atom(dpy, "_BRIVATAG_TIMESTAMP");
    XChangeProperty(dpy, w, mark, XA_STRING, 8, PropModeAppend, nullptr, 0);
    XEvent ev;
    XWindowEvent(dpy, w, PropertyChangeMask, &ev);
    XDestroyWindow(dpy, w);
    return ev.xproperty.time;
}

bool focus_inside(Display* dpy, Window top, Window root_window) {
    Window focus_window = 0;
    int revert = 0;
    XGetInputFocus(dpy, &focus_window, &revert);
    for (Window w = focus_window; w != 0 && w != PointerRoot && w != root_window;
         w = parent_of(dpy, w))
        if (w == top) return true;
    return false;
}

void map_if_hidden(Display* dpy, Window window) {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(dpy, window, &attributes) && attributes.map_state != IsViewable)
        XMapWindow(dpy, window);
}

}  // namespace

WindowHandle foreground_window() {
    Connection conn;
    if (!conn) return 0;
    Display* dpy = conn.dpy();
    if (has_ewmh(dpy, conn.root_window()))
        return x11::read_window_property(dpy, conn.root_window(), atom(dpy, "_NET_ACTIVE_WINDOW"));
    Window focus_window = 0;
    int revert = 0;
    XGetInputFocus(dpy, &focus_window, &revert);
    return focus_window == None || focus_window == PointerRoot ? 0 : focus_window;
}

bool window_has_focus(WindowHandle window) {
    if (window == 0) return false;
    Connection conn;
    if (!conn) return false;
    Display* dpy = conn.dpy();
    auto w = static_cast<Window>(window);
    XWindowAttributes attributes;
    // A closed window fails here (the error stays on our connection).
    if (!XGetWindowAttributes(dpy, w, &attributes) || attributes.map_state != IsViewable)
        return false;
    // The focus may sit on the manager's frame, on the client or on a widget inside it.
    Window root_window = conn.root_window();
    return focus_inside(dpy, top_of(dpy, w, root_window), root_window);
}

// X requests go to the server and the window manager, never to the program that owns the
// window: nothing here can wait on a frozen program.
bool window_hung(WindowHandle, double) {
    return false;
}

void _focar_janela(WindowHandle window) {
    if (window == 0) return;
    Connection conn;
    if (!conn) return;
    Display* dpy = conn.dpy();
    Window root_window = conn.root_window();
    auto w = static_cast<Window>(window);
    const Window top = top_of(dpy, w, root_window);
    // Already holding the focus: asking again would move it from a widget inside to the window.
    if (focus_inside(dpy, top, root_window)) return;
    if (!has_ewmh(dpy, root_window)) {
        map_if_hidden(dpy, top);
        XRaiseWindow(dpy, top);
        XSetInputFocus(dpy, w, RevertToParent, CurrentTime);
        conn.round_trip();
        return;
    }
    Window client = client_of(dpy, w, root_window);
    // Mapping an iconified client asks the manager to restore it.
    map_if_hidden(dpy, client);
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = client;
    ev.xclient.message_type = atom(dpy, "_NET_ACTIVE_WINDOW");
    ev.xclient.format = 32;
    // Source 2 (pager): the request stands for the user's own click on our panel, so the
    // manager's focus-stealing prevention must not refuse it.
    ev.xclient.data.l[0] = 2;
    ev.xclient.data.l[1] = static_cast<long>(server_time(dpy, root_window));
    XSendEvent(dpy, root_window, False, SubstructureRedirectMask | SubstructureNotifyMask, &ev);
    conn.round_trip();
    // The manager acts on its own time; typed keys must not arrive before the focus does.
    // Bounded, since a manager may refuse. Read after its answer, as the manager now frames it.
    const Window frame = top_of(dpy, client, root_window);
    auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    while (!focus_inside(dpy, frame, root_window) && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

}  // namespace brivatag
