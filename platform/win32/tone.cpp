// The tone: the system's Beep, which holds the calling thread for its length.

#include <windows.h>  // NOMINMAX and WIN32_LEAN_AND_MEAN come from the build

#include "platform/platform.h"

namespace brivatag {

bool has_tone() {
    return true;
}

void play_tone(int hertz, int milliseconds) {
    if (hertz <= 0 || milliseconds <= 0) return;
    Beep(static_cast<DWORD>(hertz), static_cast<DWORD>(milliseconds));
}

}  // namespace brivatag
