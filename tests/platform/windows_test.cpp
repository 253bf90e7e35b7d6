// The foreground window, focusing and the synthesiser, against xterms on private X servers, with
// and without a window manager.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tests/support/x_session.h"

// After the tests' own headers: Xlib defines macros that clash with theirs.
#include <X11/XKBlib.h>

namespace brivatag {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The first window id that xdotool printed (decimal), or 0.
WindowHandle first_window(const std::string& out) {
    return static_cast<WindowHandle>(std::strtoull(out.c_str(), nullptr, 10));
}

std::string read(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

TEST(Platform, WithoutADisplayNothingWorksAndNothingBreaks) {
    const char* before = std::getenv("DISPLAY");
    std::string kept = before ? before : "";
    unsetenv("DISPLAY");
    std::string error;
    EXPECT_FALSE(install_keyboard_hook([](const KeyEvent&) {}, &error));
    EXPECT_EQ(error, "cannot open the X display");
    EXPECT_EQ(foreground_window(), 0u);
    _focar_janela(12345);
    EXPECT_FALSE(type_text("123"));
    EXPECT_FALSE(press_enter());
    EXPECT_FALSE(window_has_focus(12345));
    EXPECT_FALSE(modifier_held());
    if (before) setenv("DISPLAY", kept.c_str(), 1);
}

// Gives `window` the focus as a user would, again and again while the window is still being
// mapped or taken over by the manager; true once the server reports it focused (or active).
bool give_focus(XSession& x, bool with_wm, WindowHandle window) {
    std::vector<std::string> ask{"xdotool", "getwindowfocus", "-f"};
    if (with_wm) ask = {"xdotool", "getactivewindow"};
    return wait_until(
        [&] {
            x.run({"xdotool", with_wm ? "windowactivate" : "windowfocus", std::to_string(window)});
            return first_window(x.run(ask)) == window;
        },
        20s);
}

// Without a window manager the foreground is the focus window; with one it is the window the
// manager made active. Either way there is none at the start.
class Foreground : public ::testing::TestWithParam<bool> {};

TEST_P(Foreground, IsWhatTheServerSays) {
    const bool with_wm = GetParam();
    XSession x(with_wm);
    ASSERT_TRUE(x.ok());
    EXPECT_EQ(foreground_window(), 0u);
    ChildProcess xterm = x.spawn({"xterm"});
    WindowHandle window = first_window(x.run({"xdotool", "search", "--sync", "--class", "xterm"}));
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(give_focus(x, with_wm, window));
    EXPECT_TRUE(wait_until([&] { return foreground_window() == window; }, 10s))
        << foreground_window() << " vs " << window;
}

std::string case_name(const ::testing::TestParamInfo<bool>& info) {
    return info.param ? "WithOpenbox" : "WithoutWindowManager";
}

INSTANTIATE_TEST_SUITE_P(Platform, Foreground, ::testing::Values(false, true), case_name);

// Two xterms each write what they receive to a file; focus sits on the first, and the line is
// meant for the second. "ç" is not on the server's default keymap, so it goes through a spare
// keycode that must be cleared again afterwards.
class FocusAndType : public ::testing::TestWithParam<bool> {};

TEST_P(FocusAndType, TheLineReachesTheFocusedWindowAndTheKeymapIsRestored) {
    const bool with_wm = GetParam();
    XSession x(with_wm);
    ASSERT_TRUE(x.ok());
    fs::path dir = fs::temp_directory_path() /
                   ("brivatag-focus-" + std::to_string(getpid()) + x.display().substr(1));
    fs::create_directories(dir);
    auto open_xterm = [&](const std::string& title, const fs::path& file) {
        return x.spawn(
            {"xterm", "-u8", "-T", title, "-e", "sh", "-c", "exec cat > '" + file.string() + "'"},
            {{"LC_ALL", "C.UTF-8"}});
    };
    auto window = [&](const std::string& title) {
        return first_window(x.run({"xdotool", "search", "--sync", "--name", "^" + title + "$"}));
    };
    ChildProcess a = open_xterm("brivatag-a", dir / "a.txt");
    ChildProcess b = open_xterm("brivatag-b", dir / "b.txt");
    WindowHandle wa = window("brivatag-a"), wb = window("brivatag-b");
    ASSERT_NE(wa, 0u);
    ASSERT_NE(wb, 0u);
    ASSERT_TRUE(give_focus(x, with_wm, wa));
    ASSERT_TRUE(wait_until([&] { return foreground_window() == wa; }, 10s));
    const std::string map_before = x.run({"xkbcomp", "-xkb", x.display(), "-"});
    ASSERT_FALSE(map_before.empty());

    // A handle that names no window is shrugged off, as is none at all.
    _focar_janela(0);
    _focar_janela(0x7ffffff0);
    _focar_janela(wb);
    EXPECT_TRUE(wait_until([&] { return foreground_window() == wb; }, 5s));
    ASSERT_TRUE(type_text("Ab9ç-x y."));
    ASSERT_TRUE(press_enter());

    const std::string row = "Ab9ç-x y.\n";
    EXPECT_TRUE(wait_until([&] { return read(dir / "b.txt") == row; }, 10s));
    EXPECT_EQ(read(dir / "b.txt"), row);
    EXPECT_EQ(read(dir / "a.txt"), "");
    EXPECT_EQ(x.run({"xkbcomp", "-xkb", x.display(), "-"}), map_before);
    fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Platform, FocusAndType, ::testing::Values(false, true), case_name);

// Two xterms writing what they get to files, on a server of their own.
class TwoTerminals : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override {
        with_wm = GetParam();
        x = std::make_unique<XSession>(with_wm);
        ASSERT_TRUE(x->ok());
        dir = fs::temp_directory_path() /
              ("brivatag-two-" + std::to_string(getpid()) + x->display().substr(1));
        fs::create_directories(dir);
        a = open_xterm("brivatag-a");
        b = open_xterm("brivatag-b");
        wa = window("brivatag-a");
        wb = window("brivatag-b");
        ASSERT_NE(wa, 0u);
        ASSERT_NE(wb, 0u);
    }
    void TearDown() override {
        a.stop();
        b.stop();
        x.reset();
        fs::remove_all(dir);
    }
    ChildProcess open_xterm(const std::string& title) {
        return x->spawn({"xterm", "-u8", "-T", title, "-e", "sh", "-c",
                         "exec cat > '" + (dir / (title + ".txt")).string() + "'"},
                        {{"LC_ALL", "C.UTF-8"}});
    }
    WindowHandle window(const std::string& title) {
        return first_window(x->run({"xdotool", "search", "--sync", "--name", "^" + title + "$"}));
    }
    std::string got(const std::string& title) { return read(dir / (title + ".txt")); }

    bool with_wm = false;
    std::unique_ptr<XSession> x;
    fs::path dir;
    ChildProcess a, b;
    WindowHandle wa = 0, wb = 0;
};

TEST_P(TwoTerminals, OnlyTheFocusedWindowHasTheFocusAndAClosedOneNever) {
    ASSERT_TRUE(give_focus(*x, with_wm, wa));
    EXPECT_TRUE(wait_until([&] { return window_has_focus(wa); }, 10s));
    EXPECT_FALSE(window_has_focus(wb));
    EXPECT_FALSE(window_has_focus(0));
    EXPECT_FALSE(window_has_focus(0x7ffffff0)) << "a handle that names no window";
    _focar_janela(wb);
    EXPECT_TRUE(wait_until([&] { return window_has_focus(wb); }, 10s));
    EXPECT_FALSE(window_has_focus(wa));
    b.stop();
    EXPECT_TRUE(wait_until([&] { return !window_has_focus(wb); }, 10s)) << "b was closed";
}

// Caps Lock on: letters, digits and a character typed through a borrowed key arrive as written,
// and Caps Lock is still on afterwards.
TEST_P(TwoTerminals, CapsLockChangesNothingTyped) {
    ASSERT_TRUE(give_focus(*x, with_wm, wb));
    ASSERT_TRUE(wait_until([&] { return window_has_focus(wb); }, 10s));
    x->run({"xdotool", "key", "Caps_Lock"});
    auto caps_lock_on = [] {
        Display* dpy = XOpenDisplay(nullptr);
        XkbStateRec state{};
        XkbGetState(dpy, XkbUseCoreKbd, &state);
        XCloseDisplay(dpy);
        return (state.locked_mods & LockMask) != 0;
    };
    ASSERT_TRUE(caps_lock_on());
    // A first line shows the terminal is done starting: a borrowed key is mapped only for a
    // moment, which a terminal still busy starting up may miss.
    ASSERT_TRUE(type_text("1"));
    ASSERT_TRUE(press_enter());
    ASSERT_TRUE(wait_until([&] { return got("brivatag-b") == "1\n"; }, 10s)) << got("brivatag-b");
    ASSERT_TRUE(type_text("éaB9ç"));
    ASSERT_TRUE(press_enter());
    EXPECT_TRUE(wait_until([&] { return got("brivatag-b") == "1\néaB9ç\n"; }, 10s))
        << got("brivatag-b");
    EXPECT_TRUE(caps_lock_on());
}

INSTANTIATE_TEST_SUITE_P(Platform, TwoTerminals, ::testing::Values(false, true), case_name);

// Each modifier key held makes the answer yes, while it is held; the locks never do.
TEST(Keyboard, AModifierIsHeldWhileItsKeyIsDown) {
    XSession x(false);
    ASSERT_TRUE(x.ok());
    EXPECT_FALSE(modifier_held());
    for (const char* key :
         {"Shift_L", "Shift_R", "Control_L", "Control_R", "Alt_L", "Super_L", "ISO_Level3_Shift"}) {
        x.run({"xdotool", "keydown", key});
        EXPECT_TRUE(modifier_held()) << key;
        x.run({"xdotool", "keyup", key});
        EXPECT_FALSE(modifier_held()) << key;
    }
    for (const char* lock : {"Caps_Lock", "Num_Lock"}) {
        x.run({"xdotool", "key", lock});
        EXPECT_FALSE(modifier_held()) << lock << " is on";
    }
    x.run({"xdotool", "keydown", "a"});
    EXPECT_FALSE(modifier_held()) << "a letter";
    x.run({"xdotool", "keyup", "a"});
}

TEST(Synthesiser, RefusesWhatItCannotType) {
    XSession x(false);
    ASSERT_TRUE(x.ok());
    EXPECT_FALSE(type_text("ab\xC3"));
}

}  // namespace
}  // namespace brivatag
