// The real program on checkouts as they are: a POS that runs fullscreen, a POS that grabs the
// keyboard, a monitor that is off at the start, a resolution set after the start, two monitors.

#include "tests/e2e/end_to_end.h"
#include "tests/e2e/x_watch.h"

namespace brivatag {
namespace {

constexpr unsigned long RED = 0xec3013;  // the panel's left strip

class Checkout : public EndToEnd {
  protected:
    // The card's strip, seen on a screenshot of the whole screen at the panel's place: the panel
    // lies above whatever else is there.
    bool strip_seen() {
        const WindowGeometry g = panel_geometry();
        Picture pic;
        if (!take_screenshot(*x, (dir / "shot.ppm").string(), pic) || !pic.contains(g))
            return false;
        return pic.at(g.x + 3, g.y + g.h / 2) == RED;
    }

    // Makes the POS cover the whole screen: fullscreen through the window manager, or, with none,
    // a window of the screen's size raised above the rest (the panel's window included).
    void make_pos_fullscreen() {
        if (managed()) {
            x->run({"wmctrl", "-i", "-r", pos_window, "-b", "add,fullscreen"});
            ASSERT_TRUE(wait_until(
                [&] {
                    return x->run({"xprop", "-id", pos_window, "_NET_WM_STATE"})
                               .find("_NET_WM_STATE_FULLSCREEN") != std::string::npos;
                },
                10s));
        } else {
            x->run({"xdotool", "windowmove", pos_window, "0", "0", "windowsize", pos_window, "1920",
                    "1080"});
        }
        ASSERT_TRUE(wait_until([&] { return window_geometry(*x, pos_window).w == 1920; }, 10s))
            << window_geometry(*x, pos_window).w;
        ASSERT_TRUE(give_focus(pos_window));
    }

    // The panel's window, mapped or not (it exists from the start).
    std::string any_panel() {
        std::string ids = chomp(x->run({"xdotool", "search", "--name", "^Brivatag$"}));
        return ids.substr(0, ids.find('\n'));
    }
    // Started, and its keyboard hook on: the hook comes right after the panel's window.
    void start_app_and_wait() {
        ASSERT_NO_FATAL_FAILURE(start_app());
        ASSERT_TRUE(wait_until([&] { return !any_panel().empty(); }, 30s));
        std::this_thread::sleep_for(1s);
    }

    // A POS that grabs the keyboard at F12 and lets it go at the next F12 (xterm's secure
    // keyboard); with `f_too`, the press of f grabs it as well, as Alt+F opens a menu that grabs
    // the keyboard in many a program.
    void start_grabbing_pos(bool f_too = false) {
        const std::string keys =
            f_too ? "<Key>F12: secure()\\n<Key>f: secure()" : "<Key>F12: secure()";
        ASSERT_NO_FATAL_FAILURE(start_pos({"-xrm", "XTerm*VT100.translations: #override " + keys}));
    }
    void grab_keyboard() {
        x->run({"xdotool", "key", "F12"});
        ASSERT_TRUE(wait_until([&] { return grabbed(); }, 10s)) << "the POS did not grab";
    }
    bool grabbed() { return keyboard_grabbed(x->display()); }

    bool pos_got(const std::string& line) {
        std::istringstream lines(read_file(dir / "pos.txt").value_or(""));
        for (std::string l; std::getline(lines, l);)
            if (l == line) return true;
        return false;
    }
};

// Above a focused fullscreen POS, where window managers put no always-on-top window: the card is
// seen whole, stays seen when the cashier clicks the POS, and its button types into the POS,
// which keeps the focus.
TEST_P(Checkout, TheCardShowsAboveAFullscreenPos) {
    write_list(false, 30);
    ASSERT_NO_FATAL_FAILURE(start_pos());
    ASSERT_NO_FATAL_FAILURE(start_app_and_wait());
    ASSERT_NO_FATAL_FAILURE(make_pos_fullscreen());
    if (!managed()) x->run({"xdotool", "windowraise", pos_window});
    ASSERT_NO_FATAL_FAILURE(scan_until_shown());
    ASSERT_TRUE(wait_until([&] { return panel_geometry().x == 1513; }, 5s));
    EXPECT_TRUE(wait_until([&] { return strip_seen(); }, 10s)) << "the POS covers the card";
    // A click on the POS raises it, as window managers do on a click.
    x->run({"xdotool", "mousemove", "300", "500", "click", "1"});
    std::this_thread::sleep_for(500ms);
    EXPECT_TRUE(strip_seen()) << "the card went under the POS at a click on it";
    EXPECT_EQ(focused(), pos_window);
    int bx = 0, by = 0;
    ASSERT_TRUE(wait_until(
        [&] { return find_add_button(*x, dir / "shot.ppm", panel_geometry(), bx, by); }, 10s));
    x->run({"xdotool", "mousemove", std::to_string(bx), std::to_string(by), "click", "1"});
    EXPECT_TRUE(wait_until([&] { return pos_got(COMPANION); }, 15s))
        << read_file(dir / "pos.txt").value_or("");
    EXPECT_TRUE(wait_until([&] { return !panel_visible(); }, 10s));
    EXPECT_EQ(focused(), pos_window);
}

// The POS holds the keyboard grabbed (as xterm's secure keyboard does; so do remote-desktop
// viewers and kiosk shells): every scan still reaches it, and still shows its card.
TEST_P(Checkout, AScanIntoAPosThatGrabsTheKeyboardShowsItsCard) {
    write_list(false, 2);
    ASSERT_NO_FATAL_FAILURE(start_grabbing_pos());
    ASSERT_NO_FATAL_FAILURE(start_app_and_wait());
    ASSERT_NO_FATAL_FAILURE(grab_keyboard());
    ASSERT_NO_FATAL_FAILURE(scan_until_shown());
    EXPECT_TRUE(pos_got(CODE)) << read_file(dir / "pos.txt").value_or("");
}

// A character key that went down before the POS grabbed the keyboard and came up under the grab:
// nothing repeats it afterwards, so the next scan is read as it was typed and shows its card.
TEST_P(Checkout, AKeyReleasedUnderAGrabIsNotRepeated) {
    write_list(false, 2);
    ASSERT_NO_FATAL_FAILURE(start_grabbing_pos(true));
    ASSERT_NO_FATAL_FAILURE(start_app_and_wait());
    x->run({"xset", "r", "on", "r", "rate", "300", "30"});  // repeats after 300 ms
    // The press of f makes the POS grab the keyboard, and f comes up under the grab.
    x->run({"xdotool", "keydown", "f"});
    ASSERT_TRUE(wait_until([&] { return grabbed(); }, 10s)) << "the POS did not grab";
    x->run({"xdotool", "keyup", "f"});
    x->run({"xdotool", "key", "F12"});  // the grab ends
    ASSERT_TRUE(wait_until([&] { return !grabbed(); }, 10s));
    // Longer than the keyboard's repeat delay: a repeat made up by the hook would run into the
    // scan.
    std::this_thread::sleep_for(1500ms);
    scan(CODE);
    EXPECT_TRUE(wait_until([&] { return panel_visible(); }, 5s))
        << "the scan was misread: " << read_file(dir / "pos.txt").value_or("");
}

INSTANTIATE_TEST_SUITE_P(WindowManager, Checkout,
                         ::testing::Values(WindowManager::none, WindowManager::openbox,
                                           WindowManager::icewm),
                         wm_name);

}  // namespace
}  // namespace brivatag
