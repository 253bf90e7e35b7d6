// Refusing dialog boxes for a while: the toolkit tells a GUI program's failure to start in a
// message box, since such a program has no console, and the box would wait for a click.

#include <windows.h>

#include <cwchar>

#include "platform/platform.h"

namespace brivatag {

namespace {

// The thread's hook that refuses dialog boxes while `refuse_dialogs()` holds.
thread_local HHOOK t_dialog_hook = nullptr;

// Called before each window of the thread is made: a dialog box (message boxes are dialogs of
// the system's dialog class "#32770") is refused, and whoever asked for it gets no window.
LRESULT CALLBACK refuse_dialog_windows(int code, WPARAM w, LPARAM l) {
    if (code == HCBT_CREATEWND) {
        wchar_t name[8] = {};
        if (GetClassNameW(reinterpret_cast<HWND>(w), name, 8) > 0 &&
            std::wcscmp(name, L"#32770") == 0)
            return 1;
    }
    return CallNextHookEx(nullptr, code, w, l);
}

}  // namespace

void refuse_dialogs() {
    if (t_dialog_hook == nullptr)
        t_dialog_hook =
            SetWindowsHookExW(WH_CBT, refuse_dialog_windows, nullptr, GetCurrentThreadId());
}

void allow_dialogs() {
    if (t_dialog_hook != nullptr && UnhookWindowsHookEx(t_dialog_hook)) t_dialog_hook = nullptr;
}

}  // namespace brivatag
