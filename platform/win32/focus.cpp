// The foreground window, bringing another program's window forward, and asking whether that
// program still answers.

#include <windows.h>  // NOMINMAX and WIN32_LEAN_AND_MEAN come from the build

#include <algorithm>
#include <cmath>
#include <mutex>

#include "platform/platform.h"
#include "platform/win32/focus.h"

namespace brivatag {
namespace win32 {
namespace {

HWND hwnd(WindowHandle window) {
    return reinterpret_cast<HWND>(window);
}
WindowHandle handle(HWND window) {
    return reinterpret_cast<WindowHandle>(window);
}

// The field last seen focused in the window last brought forward. A request whose foreground
// did not hold leaves the window's thread focused on its frame (its own activation put it there),
// and the second request must still give the focus to the field.
std::mutex g_field_mu;
WindowHandle g_field_window = 0, g_field = 0;

WindowHandle field_to_focus(const FocusCalls& w, WindowHandle window, WindowHandle focused) {
    std::lock_guard lock(g_field_mu);
    if (focused != 0 && focused != window && w.IsChild(window, focused)) {
        g_field_window = window;
        g_field = focused;
        return focused;
    }
    if (g_field_window == window && w.IsChild(window, g_field)) return g_field;
    return focused == window ? window : 0;
}

}  // namespace

void forget_focused_field() {
    std::lock_guard lock(g_field_mu);
    g_field_window = g_field = 0;
}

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
        [](std::uint32_t thread) -> WindowHandle {
            GUITHREADINFO info{};
            info.cbSize = sizeof info;
            return ::GetGUIThreadInfo(thread, &info) ? handle(info.hwndFocus) : 0;
        },
        [](WindowHandle parent, WindowHandle w) -> int { return ::IsChild(hwnd(parent), hwnd(w)); },
        [](WindowHandle w) -> int { return ::IsIconic(hwnd(w)); },
        [](WindowHandle w, int command) -> int { return ::ShowWindowAsync(hwnd(w), command); },
        [](WindowHandle w) -> int { return ::SetForegroundWindow(hwnd(w)); },
        [](WindowHandle w) { return handle(::SetFocus(hwnd(w))); },
        [](WindowHandle w) -> int { return ::IsWindow(hwnd(w)); },
        [](WindowHandle w) -> int { return ::IsHungAppWindow(hwnd(w)); },
        [](WindowHandle w, std::uint32_t milliseconds) -> int {
            DWORD_PTR result = 0;
            return ::SendMessageTimeoutW(hwnd(w), WM_NULL, 0, 0, SMTO_ABORTIFHUNG, milliseconds,
                                         &result) != 0;
        },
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

bool window_hung(WindowHandle window, double seconds) {
    if (window == 0) return false;
    const win32::FocusCalls& w = win32::focus_calls();
    if (!w.IsWindow(window)) return false;
    // The system's own verdict (no message taken for 5 s) costs no wait.
    if (w.IsHungAppWindow(window)) return true;
    const double ms = std::clamp(std::round(seconds * 1000.0), 0.0, 60000.0);
    if (w.SendNullMessageTimeout(window, static_cast<std::uint32_t>(ms))) return false;
    // A window closed meanwhile answers nothing either, and nothing can wait on it.
    return w.IsWindow(window) != 0;
}

void _focar_janela(WindowHandle window) {
    if (window == 0) return;
    const win32::FocusCalls& w = win32::focus_calls();
    const WindowHandle front = w.GetForegroundWindow();
    // Restoring is for a minimised window only: SW_RESTORE un-maximises a maximised one.
    const bool iconic = w.IsIconic(window) != 0;
    // In front it already has the keys, its focus where the cashier left it (the panel never
    // takes activation); SetFocus on the frame would take it from the POS's barcode field.
    if (front == window && !iconic) return;
    const std::uint32_t window_thread = w.GetWindowThreadProcessId(window);
    // The field that held the focus inside the window, read before the foreground moves and
    // before sharing input with the front window's thread, which would answer with its own.
    const WindowHandle field = win32::field_to_focus(w, window, w.GetGUIThreadFocus(window_thread));
    const std::uint32_t front_thread = w.GetWindowThreadProcessId(front);
    const std::uint32_t self = w.GetCurrentThreadId();
    // Windows lets a thread move the foreground only while it shares input with the threads that
    // own the current foreground window and the target, hence the attaches around the calls. No
    // result is looked at: each call is made whatever the ones before it returned.
    w.AttachThreadInput(self, front_thread, TRUE);
    w.AttachThreadInput(self, window_thread, TRUE);
    // The asynchronous form never waits on the window's thread.
    if (iconic) w.ShowWindowAsync(window, SW_RESTORE);
    w.SetForegroundWindow(window);
    // The field gets its focus back; with none known the window's own activation places it.
    if (field != 0) w.SetFocus(field);
    // Detached in the order attached.
    w.AttachThreadInput(self, front_thread, FALSE);
    w.AttachThreadInput(self, window_thread, FALSE);
}

}  // namespace brivatag
