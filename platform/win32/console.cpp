// The console of the command line that started this GUI program: Windows gives such a program no
// console, so a report written to the standard output is lost unless it is redirected. For the
// same reason the toolkit tells a GUI program's failure to start in a message box, which the
// program can refuse.

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>

#include "platform/platform.h"

namespace brivatag {

namespace {

// A file or a pipe that the caller redirected the output into: it stays as it is.
bool redirected(DWORD which) {
    HANDLE h = GetStdHandle(which);
    if (h == nullptr || h == INVALID_HANDLE_VALUE) return false;
    const DWORD type = GetFileType(h);
    return type == FILE_TYPE_DISK || type == FILE_TYPE_PIPE;
}

UINT g_code_page = 0;  // the console's own output code page, given back at the end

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

void give_back_code_page() {
    std::fflush(nullptr);
    if (g_code_page != 0) SetConsoleOutputCP(g_code_page);
}

}  // namespace

void use_parent_console() {
    const bool out = redirected(STD_OUTPUT_HANDLE), err = redirected(STD_ERROR_HANDLE);
    if ((out && err) || !AttachConsole(ATTACH_PARENT_PROCESS)) return;
    // The report goes out whole at the end: the console never gets half of a UTF-8 character.
    if (!out && std::freopen("CONOUT$", "w", stdout))
        std::setvbuf(stdout, nullptr, _IOFBF, 1 << 16);
    if (!err) std::freopen("CONOUT$", "w", stderr);
    // The report is UTF-8 (a folder's accented name); the console shows its own code page
    // (850 in Brazil) otherwise. It is shared with the command line, so it gets its own back.
    g_code_page = GetConsoleOutputCP();
    if (g_code_page != CP_UTF8 && SetConsoleOutputCP(CP_UTF8)) std::atexit(give_back_code_page);
}

bool graphical_session_missing() {
    return false;
}

void refuse_dialogs() {
    if (t_dialog_hook == nullptr)
        t_dialog_hook =
            SetWindowsHookExW(WH_CBT, refuse_dialog_windows, nullptr, GetCurrentThreadId());
}

void allow_dialogs() {
    if (t_dialog_hook != nullptr && UnhookWindowsHookEx(t_dialog_hook)) t_dialog_hook = nullptr;
}

}  // namespace brivatag
