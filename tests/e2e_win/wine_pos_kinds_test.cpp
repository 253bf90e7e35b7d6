// The add button beside the kinds of Windows POS a store runs, under wine: one that runs
// maximised, a plain frame whose barcode field is an EDIT child holding the focus, and one that
// stops taking its messages (for good, or for 15 s). The POS is the tests' own Windows program
// (pos_window.cpp) with the options that make it each kind.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e_win/wine_program.h"
#include "tests/support/files.h"
#include "tests/support/panel_probe.h"

namespace brivatag {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class WinePosKinds : public WineProgram {
  protected:
    // The program beside the POS `options` make, in diagnostic mode (an overheard injection
    // would show a card), with a card up and the pointer on its add button.
    void start_with_card(const std::vector<std::string>& options) {
        write_list(true, 30);
        ASSERT_NO_FATAL_FAILURE(start_pos(options));
        ASSERT_NO_FATAL_FAILURE(start_app());
        ASSERT_NO_FATAL_FAILURE(scan_until_shown(true));
        ASSERT_TRUE(wait_until([&] { return at_rest(); }, 5s));
        ASSERT_TRUE(wait_until([&] { return find_add_button(bx, by); }, 10s));
        x().run({"xdotool", "mousemove", std::to_string(bx), std::to_string(by)});
    }

    void click() { x().run({"xdotool", "click", "1"}); }

    bool pos_has(const std::string& line) {
        const auto l = pos_lines();
        return std::find(l.begin(), l.end(), line) != l.end();
    }
    std::string pos_text() { return read_file(dir / "pos.txt").value_or(""); }

    // Another program's window, of the same kind as the POS, which the test gives the focus.
    void place_other() {
        ASSERT_NO_FATAL_FAILURE(start_other());
        x().run({"xdotool", "windowmove", other_window, "200", "500"});
    }

    // A card up beside a POS that stops taking its messages for `seconds` (0: for good), then a
    // click on the add button: the card must go within a bound.
    void freeze_and_click(int seconds) {
        const fs::path freeze = dir / "freeze";
        ASSERT_NO_FATAL_FAILURE(
            start_with_card({"--freeze-file", WineSession::windows_path(freeze)}));
        write_file(freeze, std::to_string(seconds));
        ASSERT_TRUE(wait_until([&] { return pos_has("#frozen"); }, 10s)) << pos_text();
        const auto clicked = Clock::now();
        click();
        ASSERT_TRUE(wait_until([&] { return !panel_visible(); }, 15s))
            << "the card stayed up beside the frozen POS";
        std::cout << "  the card went " << (Clock::now() - clicked) / 1ms
                  << " ms after the click\n";
        EXPECT_LT(Clock::now() - clicked, 6s);
    }

    int bx = 0, by = 0;
};

TEST_F(WinePosKinds, AMaximisedPosStaysMaximisedAndGetsTheCode) {
    ASSERT_NO_FATAL_FAILURE(start_with_card({"--maximised"}));
    ASSERT_TRUE(pos_has("#size maximised")) << pos_text();
    const WindowGeometry before = window_geometry(x(), pos_window);
    click();
    ASSERT_TRUE(wait_until([&] { return pos_has(COMPANION); }, 15s)) << pos_text();
    ASSERT_TRUE(wait_until([&] { return !panel_visible(); }, 10s));
    std::this_thread::sleep_for(1s);  // a restore would have come by now
    EXPECT_FALSE(pos_has("#size restored")) << pos_text();
    const WindowGeometry after = window_geometry(x(), pos_window);
    EXPECT_EQ(after.w, before.w);
    EXPECT_EQ(after.h, before.h);
    EXPECT_EQ(focused(), pos_window);
}

// A POS that covers the whole screen, and one that is always on top itself as well: the card
// shows above it (its add button is found on a screenshot of the screen), and its button types
// into the POS, which keeps the focus.
TEST_F(WinePosKinds, AFullscreenPosAndATopmostOneStayUnderTheCard) {
    const std::vector<std::vector<std::string>> kinds = {{"--fullscreen"},
                                                         {"--fullscreen", "--topmost"}};
    for (const auto& options : kinds) {
        SCOPED_TRACE(options.back());
        ASSERT_NO_FATAL_FAILURE(start_with_card(options));
        ASSERT_EQ(window_geometry(x(), pos_window).w, 1920);
        click();
        EXPECT_TRUE(wait_until([&] { return pos_has(COMPANION); }, 15s)) << pos_text();
        EXPECT_TRUE(wait_until([&] { return !panel_visible(); }, 10s));
        EXPECT_EQ(focused(), pos_window);
        TearDown();
        ASSERT_NO_FATAL_FAILURE(SetUp());
    }
}

TEST_F(WinePosKinds, APlainFramePosGetsTheCodeInItsFocusedFieldAndSoDoesTheNextScan) {
    ASSERT_NO_FATAL_FAILURE(start_with_card({"--edit"}));
    ASSERT_TRUE(pos_has("EDIT:" + CODE)) << pos_text();
    // Wine's own activation at the start may give it once, before the field takes it.
    const auto frame_focused = [&] {
        const auto l = pos_lines();
        return std::count(l.begin(), l.end(), "#frame got focus");
    };
    const auto frame_focus_before_click = frame_focused();
    click();
    ASSERT_TRUE(wait_until([&] { return pos_has("EDIT:" + COMPANION); }, 15s)) << pos_text();
    ASSERT_TRUE(wait_until([&] { return !panel_visible(); }, 10s));
    std::this_thread::sleep_for(500ms);  // the guard's end
    scan(UNKNOWN_CODE);
    EXPECT_TRUE(wait_until([&] { return pos_lines().back() == "EDIT:" + UNKNOWN_CODE; }, 10s))
        << pos_text();
    for (const auto& l : pos_lines())
        EXPECT_TRUE(l.rfind("EDIT:", 0) == 0 || l == "#frame got focus")
            << "not into the field: " << l;
    EXPECT_EQ(frame_focused(), frame_focus_before_click) << "the add gave the frame the focus";
}

// Nothing is typed into a POS that does not answer, now or when it wakes, and the card goes
// within about a second of the click.
TEST_F(WinePosKinds, AFrozenPosGetsNothingAndTheCardGoes) {
    for (const int freeze_seconds : {15, 0}) {
        SCOPED_TRACE(freeze_seconds ? "frozen for 15 s" : "frozen for good");
        ASSERT_NO_FATAL_FAILURE(freeze_and_click(freeze_seconds));
        if (freeze_seconds) {
            ASSERT_TRUE(wait_until([&] { return pos_has("#thawed"); }, 40s)) << pos_text();
            std::this_thread::sleep_for(2s);  // what it was sent meanwhile, taken
        }
        EXPECT_FALSE(pos_has(COMPANION)) << pos_text();
        TearDown();
        ASSERT_NO_FATAL_FAILURE(SetUp());
    }
}

// After an add given up beside a frozen POS, a scan into another window shows its card at once:
// nothing was typed, so the guard ends with the add, and the cashier's next scan is heard.
TEST_F(WinePosKinds, AfterAnAddGivenUpAScanIntoAnotherWindowShowsItsCard) {
    ASSERT_NO_FATAL_FAILURE(place_other());
    ASSERT_NO_FATAL_FAILURE(freeze_and_click(0));
    ASSERT_TRUE(wait_until(
        [&] {
            x().run({"xdotool", "windowactivate", other_window});
            return wait_until([&] { return focused() == other_window; }, 500ms);
        },
        30s));
    const auto scanned = Clock::now();
    scan(CODE);
    EXPECT_TRUE(wait_until([&] { return panel_visible(); }, 10s))
        << "no card for a scan into another window, which got \""
        << read_file(dir / "other.txt").value_or("") << '"';
    std::cout << "  the next scan's card came " << (Clock::now() - scanned) / 1ms
              << " ms after the scan began\n";
    EXPECT_EQ(read_file(dir / "other.txt").value_or("").find(COMPANION), std::string::npos);
}

}  // namespace
}  // namespace brivatag
