#pragma once
// Focusing another program's window: the calls `_focar_janela` and `window_hung` make, behind a
// table a test can fill with recorders. Plain types only: windows.h stays inside the .cpp files.

#include <cstdint>

#include "platform/platform.h"

namespace brivatag::win32 {

// The user32/kernel32 calls that `_focar_janela` and `window_hung` make, behind pointers so that
// a test can put recorders in their place. Handles travel as WindowHandle, thread ids as 32-bit
// numbers.
struct FocusCalls {
    WindowHandle (*GetForegroundWindow)();
    std::uint32_t (*GetWindowThreadProcessId)(WindowHandle window);  // process id not asked for
    std::uint32_t (*GetCurrentThreadId)();
    int (*AttachThreadInput)(std::uint32_t from, std::uint32_t to, int attach);
    // GetGUIThreadInfo's hwndFocus: the window of `thread` that holds its keyboard focus; 0 when
    // none does or the call fails.
    WindowHandle (*GetGUIThreadFocus)(std::uint32_t thread);
    int (*IsChild)(WindowHandle parent, WindowHandle window);
    int (*IsIconic)(WindowHandle window);
    int (*ShowWindowAsync)(WindowHandle window, int command);
    int (*SetForegroundWindow)(WindowHandle window);
    WindowHandle (*SetFocus)(WindowHandle window);
    int (*IsWindow)(WindowHandle window);
    int (*IsHungAppWindow)(WindowHandle window);
    // SendMessageTimeout of WM_NULL with SMTO_ABORTIFHUNG: nonzero when the window's thread
    // answered within `milliseconds`.
    int (*SendNullMessageTimeout)(WindowHandle window, std::uint32_t milliseconds);
};

// `_focar_janela` forgets the field it last saw focused (tests start from nothing).
void forget_focused_field();

// The real functions.
FocusCalls real_focus_calls();

// The table `_focar_janela` calls through; the real functions unless a test replaced them.
FocusCalls& focus_calls();

}  // namespace brivatag::win32
