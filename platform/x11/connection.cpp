// Our own X connections and the error handlers that keep their errors to themselves.

#include "platform/x11/connection.h"

#include <X11/Xatom.h>

#include <atomic>
#include <cstdlib>

namespace brivatag::x11 {

namespace {

// Xlib must be told before any other call that several threads use it: Qt's GUI thread, the
// hook's thread and the workers each have connections. A static initialiser runs before main,
// and so before Qt opens its own connection.
[[maybe_unused]] const bool THREADS_READY = XInitThreads() != 0;

// The error handler is process-wide, so ours recognises our connections by pointer and passes
// everything else on to whichever handler was there before (Qt's, in the program).
constexpr int SLOTS = 64;
std::atomic<Display*> g_ours[SLOTS];
std::atomic<int> g_errors[SLOTS];
std::atomic<bool> g_lost[SLOTS];
std::atomic<XErrorHandler> g_previous{nullptr};
std::atomic<XIOErrorHandler> g_io_previous{nullptr};

int slot_of(Display* dpy) {
    for (int i = 0; i < SLOTS; ++i)
        if (g_ours[i].load() == dpy) return i;
    return -1;
}

int handle_error(Display* dpy, XErrorEvent* error) {
    int i = slot_of(dpy);
    if (i >= 0) {
        g_errors[i].fetch_add(1);
        return 0;
    }
    XErrorHandler previous = g_previous.load();
    return previous ? previous(dpy, error) : 0;
}

// A broken connection must not end the process from inside Xlib (its default handler exits):
// ours is marked lost and its owner stops using it. Others get whatever handled them before.
int handle_io_error(Display* dpy) {
    int i = slot_of(dpy);
    if (i >= 0) {
        g_lost[i].store(true);
        return 0;
    }
    XIOErrorHandler previous = g_io_previous.load();
    if (previous) return previous(dpy);
    std::exit(1);  // as Xlib's default would
}

void connection_lost(Display* dpy, void*) {
    int i = slot_of(dpy);
    if (i >= 0) g_lost[i].store(true);
}

// Someone else (the toolkit) may have replaced ours since; put ours back in front of theirs.
void install_handlers() {
    XErrorHandler previous = XSetErrorHandler(handle_error);
    if (previous != handle_error) g_previous.store(previous);
    XIOErrorHandler io_previous = XSetIOErrorHandler(handle_io_error);
    if (io_previous != handle_io_error) g_io_previous.store(io_previous);
}

}  // namespace

Connection::Connection() {
    dpy_ = XOpenDisplay(nullptr);
    if (!dpy_) return;
    for (int i = 0; i < SLOTS && slot_ < 0; ++i) {
        Display* free_slot = nullptr;
        if (g_ours[i].compare_exchange_strong(free_slot, dpy_)) slot_ = i;
    }
    if (slot_ >= 0) {
        g_errors[slot_].store(0);
        g_lost[slot_].store(false);
    }
    install_handlers();
    XSetIOErrorExitHandler(dpy_, connection_lost, nullptr);
}

Connection::~Connection() {
    if (!dpy_) return;
    if (!is_lost(dpy_)) XCloseDisplay(dpy_);
    if (slot_ >= 0) g_ours[slot_].store(nullptr);
}

int Connection::round_trip() {
    if (!dpy_ || is_lost(dpy_)) return 1;
    XSync(dpy_, False);
    return slot_ >= 0 ? g_errors[slot_].exchange(0) : 0;
}

Display* Connection::release() {
    Display* dpy = dpy_;
    dpy_ = nullptr;  // stays registered: its errors are still ours
    return dpy;
}

bool Connection::is_lost(Display* dpy) {
    int i = slot_of(dpy);
    return i >= 0 && g_lost[i].load();
}

Window read_window_property(Display* dpy, Window window, Atom property) {
    Atom type = None;
    int format = 0;
    unsigned long n = 0, rest = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(dpy, window, property, 0, 1, False, XA_WINDOW, &type, &format, &n, &rest,
                           &data) != Success)
        return 0;
    Window w = 0;
    // Format-32 data comes as an array of long, whatever the size of long.
    if (data && type == XA_WINDOW && format == 32 && n == 1)
        w = static_cast<Window>(*reinterpret_cast<unsigned long*>(data));
    if (data) XFree(data);
    return w;
}

bool has_property(Display* dpy, Window window, Atom property) {
    Atom type = None;
    int format = 0;
    unsigned long n = 0, rest = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(dpy, window, property, 0, 0, False, AnyPropertyType, &type, &format, &n,
                           &rest, &data) != Success)
        return false;
    if (data) XFree(data);
    return type != None;
}

}  // namespace brivatag::x11
