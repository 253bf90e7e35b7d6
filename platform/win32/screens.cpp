// Whether a screen is on: the monitors the system counts, the ones that make up the desktop.

#include <windows.h>

#include "platform/platform.h"

namespace brivatag {

ScreenState screen_state() {
    return GetSystemMetrics(SM_CMONITORS) > 0 ? ScreenState::On : ScreenState::Off;
}

}  // namespace brivatag
