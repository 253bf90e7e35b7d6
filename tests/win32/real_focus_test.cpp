// Focusing and typing for real: another window has the foreground, `_focar_janela` brings the
// target forward, and the synthesiser's code and Enter land in the target's edit box; a maximised
// target stays maximised, a focused field keeps the focus, and a frozen target is given up in time.

#include <gtest/gtest.h>

#include <windows.h>  // NOMINMAX and WIN32_LEAN_AND_MEAN come from the build

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "platform/platform.h"
#include "platform/win32/utf16.h"
#include "sale/add_to_sale.h"

namespace brivatag {
namespace {

using namespace std::chrono_literals;

bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds deadline = 10s) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// What an edit box holds, asked a bounded time.
std::wstring edit_text(HWND edit) {
    wchar_t buf[256] = {};
    DWORD_PTR n = 0;
    SendMessageTimeoutW(edit, WM_GETTEXT, 256, reinterpret_cast<LPARAM>(buf), SMTO_BLOCK, 2000, &n);
    return buf;
}

// The calling thread's message loop, until WM_QUIT.
void pump_messages() {
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// A window like a POS program's: a top-level window with a multi-line edit box that gets the
// keyboard focus whenever the window does. It runs on a thread of its own with its own loop.
class Window {
  public:
    explicit Window(const wchar_t* title) {
        std::promise<void> ready;
        auto created = ready.get_future();
        thread_ = std::thread([this, title, &ready] { run(title, ready); });
        created.wait();
    }
    ~Window() {
        if (window) PostMessageW(window, WM_CLOSE, 0, 0);
        thread_.join();
    }

    std::wstring text() const { return edit_text(edit); }

    HWND window = nullptr;
    HWND edit = nullptr;

  private:
    static LRESULT CALLBACK proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
        if (msg == WM_CREATE) {
            // The edit box exists before the window is first activated, so it gets the focus.
            CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_WANTRETURN,
                            0, 0, 280, 150, h, nullptr, GetModuleHandleW(nullptr), nullptr);
            return 0;
        }
        if (msg == WM_SETFOCUS) {
            if (HWND child = GetWindow(h, GW_CHILD)) SetFocus(child);
            return 0;
        }
        if (msg == WM_DESTROY) {
            PostQuitMessage(0);
            return 0;
        }
        return DefWindowProcW(h, msg, w, l);
    }

    void run(const wchar_t* title, std::promise<void>& ready) {
        static const ATOM class_name = [] {
            WNDCLASSW wc{};
            wc.lpfnWndProc = proc;
            wc.hInstance = GetModuleHandleW(nullptr);
            wc.lpszClassName = L"BrivatagTestPointOfSale";
            return RegisterClassW(&wc);
        }();
        window = CreateWindowExW(0, reinterpret_cast<LPCWSTR>(static_cast<ULONG_PTR>(class_name)),
                                 title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50, 300, 200, nullptr,
                                 nullptr, GetModuleHandleW(nullptr), nullptr);
        edit = GetWindow(window, GW_CHILD);
        ready.set_value();
        pump_messages();
    }

    std::thread thread_;
};

WindowHandle handle(HWND h) {
    return reinterpret_cast<WindowHandle>(h);
}

TEST(RealFocus, CodeTypedAfterFocusingLandsInTheTarget) {
    Window target(L"point of sale");
    Window another(L"other");
    ASSERT_TRUE(target.window && target.edit && another.window && another.edit);

    // The other window takes the foreground, the way a user's click would.
    _focar_janela(handle(another.window));
    ASSERT_TRUE(wait_until([&] { return GetForegroundWindow() == another.window; }));

    _focar_janela(handle(target.window));
    ASSERT_TRUE(wait_until([&] { return foreground_window() == handle(target.window); }));
    ASSERT_TRUE(type_text("789123"));
    ASSERT_TRUE(press_enter());
    EXPECT_TRUE(wait_until([&] { return target.text() == L"789123\r\n"; }))
        << "edit box holds \"" << win32::to_utf8(target.text()) << '"';
    EXPECT_EQ(another.text(), L"");
}

TEST(RealFocus, NonAsciiTextArrivesUnchanged) {
    Window target(L"point of sale");
    _focar_janela(handle(target.window));
    ASSERT_TRUE(wait_until([&] { return foreground_window() == handle(target.window); }));
    ASSERT_TRUE(type_text("a\xC3\xA7\xC3\xA3o 1.5"));  // "ação 1.5"
    EXPECT_TRUE(wait_until([&] { return target.text() == L"a\u00e7\u00e3o 1.5"; }))
        << "edit box holds \"" << win32::to_utf8(target.text()) << '"';
}

TEST(RealFocus, OnlyTheForegroundWindowHasTheFocusAndAClosedOneNever) {
    Window target(L"point of sale");
    auto another = std::make_unique<Window>(L"other");
    _focar_janela(handle(another->window));
    ASSERT_TRUE(wait_until([&] { return window_has_focus(handle(another->window)); }));
    EXPECT_FALSE(window_has_focus(handle(target.window)));
    EXPECT_FALSE(window_has_focus(0));
    _focar_janela(handle(target.window));
    ASSERT_TRUE(wait_until([&] { return window_has_focus(handle(target.window)); }));
    const WindowHandle gone = handle(another->window);
    another.reset();  // closed
    EXPECT_FALSE(window_has_focus(gone));
}

// A POS built as a plain frame: a top-level window whose barcode field, an EDIT child, holds the
// keyboard focus, and which (unlike `Window`) does not hand a focus it gets on to that field.
// It runs on a thread of its own, and can stop pumping its messages for a while.
class PlainFrame {
  public:
    explicit PlainFrame(bool maximised = false) {
        thaw_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        std::promise<void> ready;
        auto created = ready.get_future();
        thread_ = std::thread([this, maximised, &ready] { run(maximised, ready); });
        created.wait();
    }
    ~PlainFrame() {
        SetEvent(thaw_);
        if (frame) PostMessageW(frame, WM_CLOSE, 0, 0);
        thread_.join();
        CloseHandle(thaw_);
    }

    // The frame's thread stops taking messages until `thaw()` or `milliseconds` have passed.
    void freeze(DWORD milliseconds) { PostMessageW(frame, WM_APP, milliseconds, 0); }
    void thaw() { SetEvent(thaw_); }
    // The field takes the focus, as a click into it would give it.
    void focus_field() { PostMessageW(frame, WM_APP + 1, 0, 0); }

    // What the frame's thread says holds its focus.
    HWND focus() const {
        GUITHREADINFO info{};
        info.cbSize = sizeof info;
        return GetGUIThreadInfo(GetWindowThreadProcessId(frame, nullptr), &info) ? info.hwndFocus
                                                                                 : nullptr;
    }
    std::wstring text() const { return edit_text(edit); }

    HWND frame = nullptr;
    HWND edit = nullptr;

  private:
    static LRESULT CALLBACK proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
        if (msg == WM_APP + 1) {
            SetFocus(GetWindow(h, GW_CHILD));
            return 0;
        }
        if (msg == WM_APP) {
            auto* self = reinterpret_cast<PlainFrame*>(GetWindowLongPtrW(h, GWLP_USERDATA));
            WaitForSingleObject(self->thaw_, static_cast<DWORD>(w));
            return 0;
        }
        if (msg == WM_DESTROY) {
            PostQuitMessage(0);
            return 0;
        }
        return DefWindowProcW(h, msg, w, l);
    }

    void run(bool maximised, std::promise<void>& ready) {
        static const ATOM class_name = [] {
            WNDCLASSW wc{};
            wc.lpfnWndProc = proc;
            wc.hInstance = GetModuleHandleW(nullptr);
            wc.lpszClassName = L"BrivatagTestPlainFrame";
            return RegisterClassW(&wc);
        }();
        frame = CreateWindowExW(0, reinterpret_cast<LPCWSTR>(static_cast<ULONG_PTR>(class_name)),
                                L"plain frame", WS_OVERLAPPEDWINDOW, 60, 60, 320, 200, nullptr,
                                nullptr, GetModuleHandleW(nullptr), nullptr);
        SetWindowLongPtrW(frame, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        edit =
            CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_WANTRETURN,
                            10, 10, 280, 120, frame, nullptr, GetModuleHandleW(nullptr), nullptr);
        ShowWindow(frame, maximised ? SW_SHOWMAXIMIZED : SW_SHOW);
        SetForegroundWindow(frame);
        SetFocus(edit);
        ready.set_value();
        pump_messages();
    }

    HANDLE thaw_ = nullptr;
    std::thread thread_;
};

// Brings `frame` to the front the way a cashier's click would, with its field focused.
bool in_front_with_its_field_focused(PlainFrame& pos) {
    return wait_until([&] {
        if (GetForegroundWindow() != pos.frame) _focar_janela(handle(pos.frame));
        if (pos.focus() != pos.edit) pos.focus_field();
        return GetForegroundWindow() == pos.frame && pos.focus() == pos.edit;
    });
}

// `_focar_janela` asked again until `window` is in front, as the add's second attempt does:
// without a window manager wine now and then gives the foreground back to the window that had it
// just before.
bool brought_forward(HWND window) {
    return wait_until([&] {
        _focar_janela(handle(window));
        return GetForegroundWindow() == window;
    });
}

TEST(RealFocus, AMaximisedWindowStaysMaximisedInFrontAndFromBehind) {
    PlainFrame pos(true);
    Window another(L"other");
    ASSERT_TRUE(wait_until([&] { return IsZoomed(pos.frame) != 0; }));
    ASSERT_TRUE(in_front_with_its_field_focused(pos));
    _focar_janela(handle(pos.frame));
    EXPECT_TRUE(IsZoomed(pos.frame)) << "in front";
    _focar_janela(handle(another.window));
    ASSERT_TRUE(wait_until([&] { return GetForegroundWindow() == another.window; }));
    ASSERT_TRUE(brought_forward(pos.frame));
    std::this_thread::sleep_for(300ms);  // a restore would have come by now
    EXPECT_TRUE(IsZoomed(pos.frame)) << "brought forward from behind";
}

TEST(RealFocus, AMinimisedWindowIsRestored) {
    PlainFrame pos;
    ShowWindow(pos.frame, SW_MINIMIZE);
    ASSERT_TRUE(wait_until([&] { return IsIconic(pos.frame) != 0; }));
    _focar_janela(handle(pos.frame));
    EXPECT_TRUE(wait_until([&] { return !IsIconic(pos.frame); }));
}

// The code and every later scan must go to the field, not to the frame around it.
TEST(RealFocus, TheFieldThatHeldTheFocusKeepsIt) {
    PlainFrame pos;
    Window another(L"other");
    ASSERT_TRUE(in_front_with_its_field_focused(pos));
    _focar_janela(handle(pos.frame));
    EXPECT_EQ(pos.focus(), pos.edit) << "in front";
    ASSERT_TRUE(type_text("789"));
    ASSERT_TRUE(press_enter());
    EXPECT_TRUE(wait_until([&] { return pos.text() == L"789\r\n"; }))
        << "field holds \"" << win32::to_utf8(pos.text()) << '"';
    // The POS's thread still says its field has the focus while another program is in front (a
    // window under the panel was clicked): it gets it back.
    const HWND had = pos.focus();
    _focar_janela(handle(another.window));
    ASSERT_TRUE(wait_until([&] { return GetForegroundWindow() == another.window; }));
    ASSERT_TRUE(brought_forward(pos.frame));
    EXPECT_TRUE(wait_until([&] { return pos.focus() == pos.edit; }, 2s))
        << "focus on " << pos.focus() << ", the field is " << pos.edit << ", it had " << had
        << ", the frame is " << pos.frame << ", the other window " << another.window << " and "
        << another.edit;
}

// A POS that stops pumping its messages is told within the bound, and an add into it gives up in
// time and types nothing, then or when the POS wakes.
TEST(RealFocus, AFrozenWindowIsToldInTimeAndGetsNothing) {
    PlainFrame pos;
    ASSERT_TRUE(in_front_with_its_field_focused(pos));
    EXPECT_FALSE(window_hung(handle(pos.frame), 0.5));
    pos.freeze(20000);
    std::this_thread::sleep_for(200ms);  // the freeze message taken
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_TRUE(window_hung(handle(pos.frame), 0.5));
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 5s) << "the probe waited on the frozen POS";
    std::atomic<double> guard{0.0};
    t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(type_code_into_window(handle(pos.frame), "789", guard, InjectionOps{}),
              Injection::NotResponding);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 5s) << "the add waited on the frozen POS";
    pos.thaw();
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(pos.text(), L"") << "typed into the POS after it woke";
    EXPECT_FALSE(window_hung(handle(pos.frame), 0.5));
}

// Presses (or releases) one key as a keyboard would, by its virtual-key code.
void key(WORD vk, bool up) {
    INPUT in{};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = vk;
    in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    SendInput(1, &in, sizeof(INPUT));
}

// Character events carry the character itself: Caps Lock changes nothing typed.
TEST(RealFocus, CapsLockChangesNothingTyped) {
    Window target(L"point of sale");
    _focar_janela(handle(target.window));
    ASSERT_TRUE(wait_until([&] { return window_has_focus(handle(target.window)); }));
    key(VK_CAPITAL, false);
    key(VK_CAPITAL, true);
    ASSERT_TRUE(wait_until([] { return (GetKeyState(VK_CAPITAL) & 1) != 0; }));
    ASSERT_TRUE(
        type_text("\xC3\xA9"
                  "aB9"));  // "éaB9"
    EXPECT_TRUE(wait_until([&] { return target.text() == L"\u00e9aB9"; }))
        << "edit box holds \"" << win32::to_utf8(target.text()) << '"';
    key(VK_CAPITAL, false);
    key(VK_CAPITAL, true);
}

TEST(Keyboard, AModifierIsHeldWhileItsKeyIsDown) {
    Window target(L"point of sale");
    _focar_janela(handle(target.window));
    ASSERT_TRUE(wait_until([&] { return window_has_focus(handle(target.window)); }));
    EXPECT_FALSE(modifier_held());
    for (WORD vk :
         {VK_LSHIFT, VK_RSHIFT, VK_LCONTROL, VK_RCONTROL, VK_LMENU, VK_RMENU, VK_LWIN, VK_RWIN}) {
        key(vk, false);
        EXPECT_TRUE(wait_until([] { return modifier_held(); })) << "key " << vk;
        key(vk, true);
        EXPECT_TRUE(wait_until([] { return !modifier_held(); })) << "key " << vk;
    }
    key('A', false);
    EXPECT_FALSE(modifier_held()) << "a letter";
    key('A', true);
}

TEST(Synthesiser, RefusesWhatItCannotType) {
    EXPECT_FALSE(type_text("\xC3"));  // broken UTF-8
    EXPECT_TRUE(type_text(""));
}

}  // namespace
}  // namespace brivatag
