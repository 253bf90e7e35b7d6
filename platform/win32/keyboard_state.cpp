// What the keyboard holds down right now, as the system's asynchronous key state tells it.

#include <windows.h>  // NOMINMAX and WIN32_LEAN_AND_MEAN come from the build

#include "platform/platform.h"

namespace brivatag {

bool modifier_held() {
    // The generic codes cover both sides; AltGr is Ctrl and Alt together. The high bit is the key's
    // state now, on any keyboard.
    for (int vk : {VK_SHIFT, VK_CONTROL, VK_MENU, VK_LWIN, VK_RWIN})
        if (GetAsyncKeyState(vk) & 0x8000) return true;
    return false;
}

}  // namespace brivatag
