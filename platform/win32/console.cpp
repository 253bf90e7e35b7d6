// The console of the command line that started this GUI program: Windows gives such a program no
// console, so a report written to the standard output is lost unless it is redirected.

#include <windows.h>

#include <cstdio>
#include <cstdlib>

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
bool wayland_session() {
    return false;
}

const char* drawing_platform_without_display() {
    return nullptr;
}

}  // namespace brivatag
