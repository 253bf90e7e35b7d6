// The tone: the X keyboard bell, set to the pitch and length asked for and then set back.

#include <chrono>
#include <mutex>
#include <thread>

#include "platform/platform.h"
#include "platform/x11/connection.h"

namespace brivatag {

bool has_tone() {
    static const bool available = [] { return static_cast<bool>(x11::Connection()); }();
    return available;
}

void play_tone(int hertz, int milliseconds) {
    // The bell settings are shared by everyone on the server: tones take turns, so that each
    // one sets back what was there before it.
    static std::mutex turn;
    std::lock_guard lock(turn);
    x11::Connection conn;
    if (!conn || hertz < 0 || milliseconds < 0) return;
    Display* dpy = conn.dpy();
    XKeyboardState before{};
    XGetKeyboardControl(dpy, &before);
    XKeyboardControl bell{};
    bell.bell_pitch = hertz;
    bell.bell_duration = milliseconds;
    XChangeKeyboardControl(dpy, KBBellPitch | KBBellDuration, &bell);
    XBell(dpy, 0);
    conn.round_trip();
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    bell.bell_pitch = static_cast<int>(before.bell_pitch);
    bell.bell_duration = static_cast<int>(before.bell_duration);
    XChangeKeyboardControl(dpy, KBBellPitch | KBBellDuration, &bell);
    conn.round_trip();
}

}  // namespace brivatag
