// The foreground window and bringing another program's window forward.

#include <windows.h>  // NOMINMAX and WIN32_LEAN_AND_MEAN come from the build

#include "platform/win32/win32_internal.h"

namespace brivatag {
namespace win32 {
namespace {

HWND hwnd(WindowHandle window) {
    return reinterpret_cast<HWND>(window);
}
WindowHandle handle(HWND window) {
    return reinterpret_cast<WindowHandle>(window);
}

}  // namespace

FocusCalls real_focus_calls() {
    return {
        [] { return handle(::GetForegroundWindow()); },
        [](WindowHandle w) -> std::uint32_t {
            return ::GetWindowThreadProcessId(hwnd(w), nullptr);
        },
        []() -> std::uint32_t { return ::GetCurrentThreadId(); },
        [](std::uint32_t from, std::uint32_t to, int attach) -> int {
            return ::AttachThreadInput(from, to, attach);
        },
        [](WindowHandle w, int command) -> int { return ::ShowWindow(hwnd(w), command); },
        [](WindowHandle w) -> int { return ::SetForegroundWindow(hwnd(w)); },
        [](WindowHandle w) { return handle(::SetFocus(hwnd(w))); },
    };
}

FocusCalls& focus_calls() {
    static FocusCalls table = real_focus_calls();
    return table;
}

}  // namespace win32

WindowHandle foreground_window() {
    return win32::handle(GetForegroundWindow());
}

bool window_has_focus(WindowHandle window) {
    // The foreground window gets the keys; trier_hwnd was captured as one.
    const HWND w = win32::hwnd(window);
    return window != 0 && ::IsWindow(w) && ::GetForegroundWindow() == w;
}

void _focar_janela(WindowHandle window) {
    if (window == 0) return;
    const win32::FocusCalls& w = win32::focus_calls();
    // Windows lets a thread move the foreground only while it shares input with the threads that
    // own the current foreground window and the target, hence the attaches around the three calls.
    // No result is looked at: each call is made whatever the ones before it returned.
    const WindowHandle front = w.GetForegroundWindow();
    const std::uint32_t front_thread = w.GetWindowThreadProcessId(front);
    const std::uint32_t window_thread = w.GetWindowThreadProcessId(window);
    const std::uint32_t self = w.GetCurrentThreadId();
    w.AttachThreadInput(self, front_thread, TRUE);
    w.AttachThreadInput(self, window_thread, TRUE);
    w.ShowWindow(window, SW_RESTORE);
    w.SetForegroundWindow(window);
    w.SetFocus(window);
    // Detached in the order attached.
    w.AttachThreadInput(self, front_thread, FALSE);
    w.AttachThreadInput(self, window_thread, FALSE);
}

}  // namespace brivatag
