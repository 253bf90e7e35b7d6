// Focusing and typing for real: another window has the foreground, `_focar_janela` brings the
// target forward, and the synthesiser's code and Enter land in the target's edit box.

#include <gtest/gtest.h>

#include <windows.h>  // NOMINMAX and WIN32_LEAN_AND_MEAN come from the build

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "platform/platform.h"
#include "platform/win32/win32_internal.h"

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

    std::wstring text() const {
        wchar_t buf[256] = {};
        DWORD_PTR n = 0;
        SendMessageTimeoutW(edit, WM_GETTEXT, 256, reinterpret_cast<LPARAM>(buf), SMTO_BLOCK, 2000,
                            &n);
        return buf;
    }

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
        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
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
