// The terminal and the session: a program's output always reaches the terminal it was started
// from here; the session is the X display.

#include <cstdlib>

#include "platform/platform.h"

namespace brivatag {

void use_parent_console() {}

bool graphical_session_missing() {
    const char* display = std::getenv("DISPLAY");
    return display == nullptr || *display == '\0';
}

const char* drawing_platform_without_display() {
    return "offscreen";
}

}  // namespace brivatag
