// The terminal and the session: a program's output always reaches the terminal it was started
// from here; the session is the X display, which a Wayland session may lack.

#include <cstdlib>
#include <string_view>

#include "platform/platform.h"

namespace brivatag {

void use_parent_console() {}

bool graphical_session_missing() {
    const char* display = std::getenv("DISPLAY");
    return display == nullptr || *display == '\0';
}

bool wayland_session() {
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* kind = std::getenv("XDG_SESSION_TYPE");
    return (wayland != nullptr && *wayland != '\0') ||
           (kind != nullptr && std::string_view(kind) == "wayland");
}

const char* drawing_platform_without_display() {
    return "offscreen";
}

}  // namespace brivatag
