// The POS of the Windows end-to-end tests: one top-level window that takes the keyboard like a
// sales screen and appends every line it receives (the characters typed since the last Enter) to
// the file named by its one argument. Each line is written and closed at its Enter, so a reader
// never sees half a line. The window also shows what it has received.
//   brivatag_test_pos.exe <file> [title]

#include <windows.h>  // NOMINMAX and WIN32_LEAN_AND_MEAN come from the build
//
#include <shellapi.h>  // CommandLineToArgvW, which WIN32_LEAN_AND_MEAN leaves out

#include <string>

namespace {

std::wstring g_file;
std::wstring g_line;      // the characters since the last Enter
std::wstring g_received;  // the last lines, shown in the window

std::string utf8(const std::wstring& w) {
    if (w.empty()) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0,
                                      nullptr, nullptr);
    std::string s(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr,
                        nullptr);
    return s;
}

// Appends to the file, creating it if needed.
void append(const std::string& bytes) {
    HANDLE f = CreateFileW(g_file.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    if (!bytes.empty())
        WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(f);
}

LRESULT CALLBACK window_proc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_CHAR:
            if (wp == L'\r') {
                append(utf8(g_line) + "\n");
                g_received = g_line + L"\r\n" + g_received.substr(0, 2000);
                g_line.clear();
            } else if (wp >= 0x20) {
                g_line += static_cast<wchar_t>(wp);
            }
            InvalidateRect(w, nullptr, TRUE);
            return 0;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(w, &ps);
            RECT r;
            GetClientRect(w, &r);
            const std::wstring shown = L"> " + g_line + L"\r\n" + g_received;
            DrawTextW(dc, shown.c_str(), static_cast<int>(shown.size()), &r, DT_LEFT | DT_TOP);
            EndPaint(w, &ps);
            return 0;
        }
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
    }
    return DefWindowProcW(w, msg, wp, lp);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || argc < 2) return 2;
    g_file = argv[1];
    const std::wstring title = argc > 2 ? argv[2] : L"Brivatag test POS";

    WNDCLASSW wc{};
    wc.lpfnWndProc = window_proc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = L"BrivatagTestPos";
    if (!RegisterClassW(&wc)) return 3;
    HWND w = CreateWindowExW(0, wc.lpszClassName, title.c_str(), WS_OVERLAPPEDWINDOW, 20, 20, 640,
                             400, nullptr, nullptr, instance, nullptr);
    if (!w) return 4;
    ShowWindow(w, SW_SHOW);
    SetForegroundWindow(w);
    // The file exists once the window does: the test waits for it before it looks for the window.
    append("");

    MSG m;
    while (GetMessageW(&m, nullptr, 0, 0) > 0) {
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
    return 0;
}
