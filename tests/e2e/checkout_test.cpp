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

// The screens as they change under a running program.
class CheckoutScreens : public Checkout {
  protected:
    // Xvfb's one output, switched off or on as a monitor is (xrandr also tries to shrink the
    // screen to nothing at the off, which Xvfb refuses: only the monitor count tells).
    void output(bool on) {
        x->run({"xrandr", "--output", "screen", on ? "--auto" : "--off"});
        ASSERT_TRUE(wait_until(
            [&] {
                const std::string m = x->run({"xrandr", "--listmonitors"});
                return m.find(on ? "Monitors: 1" : "Monitors: 0") != std::string::npos;
            },
            10s));
    }
    std::string check_report() {
        ChildProcess check = x->spawn({PROGRAM, "--check"}, {{"BA_HOME", (dir / "data").string()}},
                                      (dir / "check.txt").string());
        EXPECT_NE(check.wait_exit(60s), -1);
        return read_file(dir / "check.txt").value_or("");
    }
};

// Started while no monitor is on (switched off, unplugged, on a KVM switch): a scan shows no
// card, --check says why, and once the monitor comes on the next scan shows its card, whole.
TEST_P(CheckoutScreens, OffAtTheStartThenOn) {
    write_list(false, 30);
    ASSERT_NO_FATAL_FAILURE(start_pos());
    ASSERT_NO_FATAL_FAILURE(output(false));
    ASSERT_NO_FATAL_FAILURE(start_app_and_wait());
    scan(CODE);
    ASSERT_TRUE(wait_until([&] { return pos_got(CODE); }, 10s));
    std::this_thread::sleep_for(1s);  // a tick or two in which a card would appear
    EXPECT_FALSE(panel_visible());
    EXPECT_NE(check_report().find("warning: screen: none is on"), std::string::npos)
        << read_file(dir / "check.txt").value_or("");
    ASSERT_NO_FATAL_FAILURE(output(true));
    ASSERT_NO_FATAL_FAILURE(scan_until_shown());
    EXPECT_TRUE(wait_until([&] { return panel_geometry().x == 1513; }, 5s)) << panel_geometry().x;
    EXPECT_EQ(panel_geometry().y, 162);
    EXPECT_EQ(panel_geometry().w, 384);
    EXPECT_EQ(check_report().find("screen: none is on"), std::string::npos);
    EXPECT_TRUE(app.running());
}

// The resolution set after the start (a desktop that applies its saved layout once the autostart
// entries run): the next card takes the screen as it is now.
TEST_P(CheckoutScreens, AResolutionSetAfterTheStartIsFollowed) {
    write_list(false, 30);
    ASSERT_NO_FATAL_FAILURE(start_pos());
    ASSERT_NO_FATAL_FAILURE(start_app());
    ASSERT_NO_FATAL_FAILURE(scan_until_shown());
    ASSERT_TRUE(wait_until([&] { return panel_geometry().x == 1513; }, 5s));
    x->run({"xdotool", "key", "Escape"});
    x->run({"xdotool", "mousemove", "1700", "500", "click", "1"});
    ASSERT_TRUE(wait_until([&] { return !panel_visible(); }, 10s));
    x->run({"xrandr", "--newmode", "1366x768", "85.25", "1366", "1440", "1576", "1784", "768",
            "771", "781", "798", "-hsync", "+vsync"});
    x->run({"xrandr", "--addmode", "screen", "1366x768"});
    x->run({"xrandr", "--output", "screen", "--mode", "1366x768"});
    ASSERT_TRUE(wait_until(
        [&] { return x->run({"xdpyinfo"}).find("1366x768 pixels") != std::string::npos; }, 10s));
    std::this_thread::sleep_for(500ms);  // the program hears of the change from the server
    scan(CODE);
    ASSERT_TRUE(wait_until([&] { return panel_visible(); }, 10s));
    // 1366 x 768: W 300, H 537, x_final 1050, y 115.
    EXPECT_TRUE(wait_until([&] { return panel_geometry().x == 1050; }, 5s)) << panel_geometry().x;
    const WindowGeometry g = panel_geometry();
    EXPECT_EQ(g.y, 115);
    EXPECT_EQ(g.w, 300);
    EXPECT_EQ(g.h, 537);
    int bx = 0, by = 0;
    EXPECT_TRUE(wait_until(
        [&] { return find_add_button(*x, dir / "shot.ppm", panel_geometry(), bx, by); }, 10s))
        << "the add button is not on the screen";
}

INSTANTIATE_TEST_SUITE_P(WindowManager, CheckoutScreens,
                         ::testing::Values(WindowManager::none, WindowManager::openbox), wm_name);

// One X screen 3840 wide shown on two monitors, the primary one on either side: the card rests on
// the primary monitor, and its slide-in, from just beyond the primary's right edge, is never drawn
// on the other.
struct Monitors {
    const char* what;
    const char* left;   // xrandr --setmonitor's name for the left monitor, * for the primary
    const char* right;  // and for the right one
    int screen_left;    // the primary monitor's left edge
};

class CheckoutTwoMonitors : public Checkout {
  protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(start_session(3840)); }
    void monitors(const Monitors& m) {
        for (const char* name : {"left", "right"}) x->run({"xrandr", "--delmonitor", name});
        x->run({"xrandr", "--setmonitor", m.left, "1920/508x1080/286+0+0", "none"});
        x->run({"xrandr", "--setmonitor", m.right, "1920/508x1080/286+1920+0", "none"});
        const std::string list = x->run({"xrandr", "--listmonitors"});
        ASSERT_NE(list.find(std::string(m.screen_left ? m.right : m.left) + " 1920/508x1080/286+" +
                            std::to_string(m.screen_left) + "+0"),
                  std::string::npos)
            << list;
    }
};

TEST_P(CheckoutTwoMonitors, TheCardSlidesInOnThePrimaryMonitorOnly) {
    const Monitors cases[] = {
        {"the primary on the left", "*left", "right", 0},
        {"the primary on the right", "left", "*right", 1920},
    };
    write_list(false, 30);
    ASSERT_NO_FATAL_FAILURE(start_pos());
    for (const Monitors& m : cases) {
        SCOPED_TRACE(m.what);
        ASSERT_NO_FATAL_FAILURE(monitors(m));
        ASSERT_NO_FATAL_FAILURE(start_app_and_wait());
        WindowWatch watch(any_panel());
        ASSERT_TRUE(watch.ok());
        ASSERT_NO_FATAL_FAILURE(scan_until_shown());
        // 1920 x 1080 from the primary's left edge: x_final 1513 on it, y 162.
        EXPECT_TRUE(wait_until([&] { return panel_geometry().x == m.screen_left + 1513; }, 5s))
            << panel_geometry().x;
        EXPECT_EQ(panel_geometry().y, 162);
        EXPECT_EQ(focused(), pos_window);
        std::this_thread::sleep_for(300ms);  // the watch hears the last of it
        const DrawnSpan drawn = watch.drawn();
        EXPECT_TRUE(drawn.seen);
        EXPECT_GE(drawn.left, m.screen_left) << "drawn on the monitor left of the primary";
        EXPECT_LE(drawn.right, m.screen_left + 1920) << "drawn on the monitor right of the primary";
        app.stop();
        ASSERT_TRUE(wait_until([&] { return any_panel().empty(); }, 10s));
    }
}

INSTANTIATE_TEST_SUITE_P(WindowManager, CheckoutTwoMonitors,
                         ::testing::Values(WindowManager::none, WindowManager::openbox), wm_name);

}  // namespace
}  // namespace brivatag
