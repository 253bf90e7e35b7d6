// What the keyboard holds down right now, as the server's key state tells it.

#include <X11/XKBlib.h>
#include <X11/keysym.h>

#include "platform/platform.h"
#include "platform/x11/connection.h"

namespace brivatag {

namespace {

// Keys that change what another key types or does. The locks are left out: they are toggled,
// not held.
bool is_modifier_keysym(KeySym ks) {
    switch (ks) {
        case XK_Shift_L:
        case XK_Shift_R:
        case XK_Control_L:
        case XK_Control_R:
        case XK_Alt_L:
        case XK_Alt_R:
        case XK_Meta_L:
        case XK_Meta_R:
        case XK_Super_L:
        case XK_Super_R:
        case XK_Hyper_L:
        case XK_Hyper_R:
        case XK_ISO_Level3_Shift:
        case XK_ISO_Level5_Shift:
        case XK_Mode_switch:
            return true;
        default:
            return false;
    }
}

}  // namespace

bool modifier_held() {
    x11::Connection conn;
    if (!conn) return false;
    Display* dpy = conn.dpy();
    char keys[32] = {};
    XQueryKeymap(dpy, keys);
    // The keymap is read per pressed key: layouts put the modifiers on different keycodes.
    for (int byte = 0; byte < 32; ++byte) {
        if (keys[byte] == 0) continue;
        for (int bit = 0; bit < 8; ++bit) {
            if (!(keys[byte] & (1 << bit))) continue;
            const auto kc = static_cast<KeyCode>(byte * 8 + bit);
            if (is_modifier_keysym(XkbKeycodeToKeysym(dpy, kc, 0, 0))) return true;
        }
    }
    return false;
}

}  // namespace brivatag
