// A neighbour of the Windows end-to-end tests: another program's low-level keyboard hook that
// takes its time over every key (as some POS add-ons and remote-support tools do), then passes
// it on. It writes the number of key presses it has seen to the file named by its second argument,
// first 0 once the hook is in place.
//   brivatag_slow_hook.exe <milliseconds per key> <file>

#include <windows.h>  // NOMINMAX and WIN32_LEAN_AND_MEAN come from the build
//
#include <shellapi.h>  // CommandLineToArgvW, which WIN32_LEAN_AND_MEAN leaves out

#include <cwchar>
#include <string>

namespace {

DWORD g_delay_ms = 20;
std::wstring g_file;
long g_presses = 0;

void write_count() {
    const HANDLE f = CreateFileW(g_file.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                 CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return;
    const std::string text = std::to_string(g_presses) + "\n";
    DWORD written = 0;
    WriteFile(f, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(f);
}

LRESULT CALLBACK slow_hook(int code, WPARAM wp, LPARAM lp) {
    if (code == HC_ACTION) {
        Sleep(g_delay_ms);
        if (wp == WM_KEYDOWN || wp == WM_SYSKEYDOWN) {
            ++g_presses;
            write_count();
        }
    }
    return CallNextHookEx(nullptr, code, wp, lp);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || argc < 3) return 2;
    g_delay_ms = static_cast<DWORD>(std::wcstoul(argv[1], nullptr, 10));
    g_file = argv[2];
    if (!SetWindowsHookExW(WH_KEYBOARD_LL, slow_hook, instance, 0)) return 1;
    write_count();
    // A low-level hook is called through its thread's message loop.
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
    return 0;
}
