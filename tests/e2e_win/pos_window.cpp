// The POS of the Windows end-to-end tests: one top-level window that takes the keyboard like a
// sales screen and appends every line it receives (the characters typed since the last Enter) to
// the file named by its first argument. Each line is written and closed at its Enter, so a reader
// never sees half a line. The window also shows what it has received. Options make it the kinds
// of POS a store runs:
//   brivatag_test_pos.exe <file> [title] [--maximised] [--fullscreen] [--topmost] [--edit]
//                         [--freeze-file <path>]
//   --maximised    the window starts maximised; each change of its state is logged as
//                  "#size maximised", "#size restored" or "#size minimised"
//   --fullscreen   a window without a frame that covers the whole screen, as a POS that runs
//                  fullscreen makes
//   --topmost      the window is always on top itself (WS_EX_TOPMOST)
//   --edit         a plain frame whose barcode field, an EDIT child, holds the focus; each line is
//                  logged as "EDIT:<line>" or "FRAME:<line>" after the window that got it, and
//                  the frame getting the focus as "#frame got focus"
//   --freeze-file  when <path> appears, its number of seconds (0 or nothing: for good) is spent
//                  without taking any message, between "#frozen" and "#thawed"; the file is removed
#include <windows.h>  // NOMINMAX and WIN32_LEAN_AND_MEAN come from the build
//
#include <shellapi.h>  // CommandLineToArgvW, which WIN32_LEAN_AND_MEAN leaves out

#include <fstream>
#include <string>

namespace {

std::wstring g_file;
std::wstring g_line;      // the characters since the last Enter
std::wstring g_received;  // the last lines, shown in the window
bool g_maximised = false;
HWND g_edit = nullptr;  // --edit: the barcode field
std::wstring g_edit_line, g_frame_line;
std::wstring g_freeze_file;
constexpr UINT_PTR FREEZE_TIMER = 1;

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

// --edit: a character for the field or the frame, logged with the name of the one that got it.
void edit_mode_char(HWND target, WPARAM wp) {
    const bool field = target == g_edit;
    std::wstring& line = field ? g_edit_line : g_frame_line;
    if (wp == L'\r') {
        append((field ? "EDIT:" : "FRAME:") + utf8(line) + "\n");
        line.clear();
    } else if (wp >= 0x20) {
        line += static_cast<wchar_t>(wp);
    }
}

// --freeze-file: the seconds the file holds, 0 for good; the file is removed.
void freeze_if_asked() {
    if (GetFileAttributesW(g_freeze_file.c_str()) == INVALID_FILE_ATTRIBUTES) return;
    double seconds = 0;
    {
        std::ifstream in(g_freeze_file.c_str());
        in >> seconds;
    }
    DeleteFileW(g_freeze_file.c_str());
    append("#frozen\n");
    Sleep(seconds > 0 ? static_cast<DWORD>(seconds * 1000) : INFINITE);
    append("#thawed\n");
}

LRESULT CALLBACK window_proc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_TIMER:
            if (wp == FREEZE_TIMER) freeze_if_asked();
            return 0;
        case WM_SIZE:
            if (g_maximised)
                append(wp == SIZE_MAXIMIZED   ? "#size maximised\n"
                       : wp == SIZE_MINIMIZED ? "#size minimised\n"
                                              : "#size restored\n");
            if (g_edit) MoveWindow(g_edit, 10, 10, LOWORD(lp) - 20, 24, TRUE);
            break;
        case WM_SETFOCUS:
            // A plain frame keeps a focus it is given: it does not hand it on to its field.
            if (g_edit) append("#frame got focus\n");
            return 0;
        case WM_CHAR:
            if (g_edit) {
                edit_mode_char(w, wp);
                return 0;
            }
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
    std::wstring title = L"Brivatag test POS";
    bool edit = false, fullscreen = false, topmost = false;
    for (int i = 2; i < argc; ++i) {
        const std::wstring a = argv[i];
        if (a == L"--maximised")
            g_maximised = true;
        else if (a == L"--fullscreen")
            fullscreen = true;
        else if (a == L"--topmost")
            topmost = true;
        else if (a == L"--edit")
            edit = true;
        else if (a == L"--freeze-file" && i + 1 < argc)
            g_freeze_file = argv[++i];
        else if (i == 2)
            title = a;
        else
            return 2;
    }

    WNDCLASSW wc{};
    wc.lpfnWndProc = window_proc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = L"BrivatagTestPos";
    if (!RegisterClassW(&wc)) return 3;
    const RECT r = fullscreen
                       ? RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}
                       : RECT{20, 20, 660, 420};
    HWND w =
        CreateWindowExW(topmost ? WS_EX_TOPMOST : 0, wc.lpszClassName, title.c_str(),
                        fullscreen ? WS_POPUP : WS_OVERLAPPEDWINDOW, r.left, r.top,
                        r.right - r.left, r.bottom - r.top, nullptr, nullptr, instance, nullptr);
    if (!w) return 4;
    if (edit)
        g_edit =
            CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, 10,
                            10, 600, 24, w, nullptr, instance, nullptr);
    if (!g_freeze_file.empty()) SetTimer(w, FREEZE_TIMER, 50, nullptr);
    ShowWindow(w, g_maximised ? SW_SHOWMAXIMIZED : SW_SHOW);
    SetForegroundWindow(w);
    if (g_edit) SetFocus(g_edit);
    // The file exists once the window does: the test waits for it before it looks for the window.
    append("");

    MSG m;
    while (GetMessageW(&m, nullptr, 0, 0) > 0) {
        // The field's characters are logged here, before the EDIT itself takes them.
        if (g_edit && m.message == WM_CHAR && m.hwnd == g_edit) edit_mode_char(g_edit, m.wParam);
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
    return 0;
}
