// The Windows program as a store gets it, from dist/windows/, under wine on a private X server
// with a window manager: a small Windows program of the tests is the POS and has the focus, and
// xdotool is the scanner. Then the fetch over HTTPS through Windows' own TLS (the installer has
// wine_installer_test.cpp). scripts/run-windows-tests.sh builds the program and the POS, then
// runs this.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/cloud/cloud_support.h"
#include "tests/e2e_win/wine_program.h"
#include "tests/support/files.h"
#include "tests/support/panel_probe.h"

namespace brivatag {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

TEST_F(WineProgram, ABurstShowsTheCardAtTheRightEdgeWhileThePosKeepsTheFocusAndTheLine) {
    write_list(false, 2);
    ASSERT_NO_FATAL_FAILURE(start_pos());
    ASSERT_NO_FATAL_FAILURE(start_app());
    ASSERT_NO_FATAL_FAILURE(scan_until_shown());
    const auto seen = Clock::now();
    ASSERT_TRUE(wait_until([&] { return at_rest(); }, 5s));
    const WindowGeometry g = panel_geometry();
    EXPECT_EQ(g.y, REST_Y);
    EXPECT_EQ(g.w, PANEL_W);
    EXPECT_EQ(g.h, PANEL_H);
    EXPECT_EQ(focused(), pos_window) << "the POS keeps the focus";
    const auto lines = pos_lines();
    ASSERT_FALSE(lines.empty());
    for (const auto& l : lines) EXPECT_EQ(l, CODE) << "the POS gets every scanned line whole";

    // It hides by itself after the display time (2 s), not at once.
    ASSERT_TRUE(wait_until([&] { return !panel_visible(); }, 15s));
    EXPECT_GE(Clock::now() - seen, 1s);
    EXPECT_EQ(focused(), pos_window);
}

TEST_F(WineProgram, OnlyAScannerBurstOfACataloguedCodeShowsACardUnlessInDiagnosticMode) {
    struct Row {
        const char* what;
        std::string code;
        int delay_ms;
        bool card;  // a diagnostic card: no add button on it
    };
    for (const bool diag : {false, true}) {
        SCOPED_TRACE(diag ? "diagnostic mode" : "normal mode");
        const std::vector<Row> rows = {
            {"catalogued code at human speed", CODE, HUMAN_MS, false},
            {"unknown code at scanner speed", UNKNOWN_CODE, SCANNER_MS, diag},
        };
        write_list(diag, 1);
        ASSERT_NO_FATAL_FAILURE(start_pos());
        ASSERT_NO_FATAL_FAILURE(start_app());
        ASSERT_NO_FATAL_FAILURE(scan_until_shown(diag));
        ASSERT_TRUE(wait_until([&] { return !panel_visible(); }, 15s));
        for (const auto& r : rows) {
            SCOPED_TRACE(r.what);
            scan(r.code, r.delay_ms);
            if (!r.card) {
                // Nothing to wait for but time: a card comes within a tick of the Enter.
                std::this_thread::sleep_for(2s);
                EXPECT_FALSE(panel_visible());
                continue;
            }
            ASSERT_TRUE(wait_until([&] { return panel_visible(); }, 5s));
            panel_window = visible_panel();
            ASSERT_TRUE(wait_until([&] { return at_rest(); }, 5s));
            int bx = 0, by = 0;
            EXPECT_FALSE(find_add_button(bx, by)) << "a diagnostic card has no add button";
            EXPECT_EQ(focused(), pos_window);
            ASSERT_TRUE(wait_until([&] { return !panel_visible(); }, 15s));
        }
        app.stop();
        pos.stop();
    }
}

TEST_F(WineProgram, TheAddButtonTypesTheCompanionIntoThePosAndNoSecondCardAppears) {
    write_list(true, 30);  // in diagnostic mode an overheard injection would show a card
    ASSERT_NO_FATAL_FAILURE(start_pos());
    ASSERT_NO_FATAL_FAILURE(start_app());
    ASSERT_NO_FATAL_FAILURE(scan_until_shown(true));
    ASSERT_TRUE(wait_until([&] { return at_rest(); }, 5s));
    int bx = 0, by = 0;
    // Polled: the card may still be painting when the panel comes to rest.
    ASSERT_TRUE(wait_until([&] { return find_add_button(bx, by); }, 10s));
    x().run({"xdotool", "mousemove", std::to_string(bx), std::to_string(by), "click", "1"});
    ASSERT_TRUE(wait_until([&] { return !panel_visible(); }, 10s));
    ASSERT_TRUE(wait_until(
        [&] {
            const auto l = pos_lines();
            return !l.empty() && l.back() == COMPANION;
        },
        10s))
        << read_file(dir / "pos.txt").value_or("");
    // Every line the POS got is a scanned code or the companion, which came last and whole.
    for (const auto& l : pos_lines()) EXPECT_TRUE(l == CODE || l == COMPANION) << l;
    std::this_thread::sleep_for(1500ms);  // ticks in which a wrong card would appear
    EXPECT_FALSE(panel_visible()) << "the injected keys were taken for a scan";
    EXPECT_EQ(pos_lines().back(), COMPANION);
    EXPECT_EQ(focused(), pos_window);
}

// The add button with another window of the same kind lying right under the panel: the
// companion code goes into the POS or nowhere, never into that window.
class WineAddButton : public WineProgram {
  protected:
    // The window under the panel first, then the POS, which gets the focus; a card with its
    // button at rest.
    void start_all(const std::string& companion = COMPANION) {
        write_list(true, 30, companion);  // an overheard injection would show a card
        ASSERT_NO_FATAL_FAILURE(start_other());
        x().run({"xdotool", "windowsize", other_window, "440", "860"});
        x().run({"xdotool", "windowmove", other_window, "1470", "110"});
        ASSERT_NO_FATAL_FAILURE(start_pos());
        ASSERT_NO_FATAL_FAILURE(start_app());
        ASSERT_NO_FATAL_FAILURE(scan_until_shown(true));
        ASSERT_TRUE(wait_until([&] { return at_rest(); }, 5s));
        ASSERT_TRUE(wait_until([&] { return find_add_button(bx, by); }, 10s));
        x().run({"xdotool", "mousemove", std::to_string(bx), std::to_string(by)});
    }

    int pos_count(const std::string& line) {
        const auto l = pos_lines();
        return static_cast<int>(std::count(l.begin(), l.end(), line));
    }

    int bx = 0, by = 0;
};

TEST_F(WineAddButton, ADoublePressAddsOnceAndNothingFallsThrough) {
    ASSERT_NO_FATAL_FAILURE(start_all());
    x().run({"xdotool", "click", "--repeat", "2", "--delay", "40", "1"});
    ASSERT_TRUE(wait_until([&] { return pos_count(COMPANION) == 1; }, 15s))
        << read_file(dir / "pos.txt").value_or("");
    ASSERT_TRUE(wait_until([&] { return !panel_visible(); }, 10s));
    std::this_thread::sleep_for(2s);  // time for a second injection to show itself
    EXPECT_EQ(pos_count(COMPANION), 1) << read_file(dir / "pos.txt").value_or("");
    EXPECT_EQ(read_file(dir / "other.txt").value_or(""), "");
    EXPECT_EQ(focused(), pos_window);
}

TEST_F(WineAddButton, WithThePosClosedNothingIsTypedAnywhere) {
    ASSERT_NO_FATAL_FAILURE(start_all());
    pos.stop();
    // The window under the panel is what has the focus now.
    ASSERT_TRUE(wait_until(
        [&] {
            x().run({"xdotool", "windowactivate", other_window});
            return wait_until([&] { return focused() == other_window; }, 500ms);
        },
        30s));
    x().run({"xdotool", "mousemove", std::to_string(bx), std::to_string(by), "click", "1"});
    ASSERT_TRUE(wait_until([&] { return !panel_visible(); }, 15s));
    std::this_thread::sleep_for(2s);
    EXPECT_EQ(read_file(dir / "other.txt").value_or(""), "");
}

TEST_F(WineAddButton, ShiftHeldAtThePressIsWaitedFor) {
    ASSERT_NO_FATAL_FAILURE(start_all());
    x().run({"xdotool", "keydown", "shift"});
    x().run({"xdotool", "click", "1"});
    std::this_thread::sleep_for(600ms);
    x().run({"xdotool", "keyup", "shift"});
    EXPECT_TRUE(wait_until([&] { return pos_count(COMPANION) == 1; }, 15s))
        << read_file(dir / "pos.txt").value_or("");
    for (const auto& l : pos_lines()) EXPECT_TRUE(l == CODE || l == COMPANION) << l;
    EXPECT_EQ(read_file(dir / "other.txt").value_or(""), "");
}

// 3,000 digits take seconds to type under wine; in diagnostic mode any of them overheard after
// the click's guard would show a card.
TEST_F(WineAddButton, ALongCompanionCodeIsNeverTakenForAScan) {
    const std::string long_code(3000, '5');
    ASSERT_NO_FATAL_FAILURE(start_all(long_code));
    x().run({"xdotool", "click", "1"});
    ASSERT_TRUE(wait_until([&] { return pos_count(long_code) == 1; }, 90s))
        << read_file(dir / "pos.txt").value_or("").size();
    std::this_thread::sleep_for(1500ms);  // ticks in which a wrong card would appear
    EXPECT_FALSE(panel_visible()) << "the injected keys were taken for a scan";
    EXPECT_EQ(focused(), pos_window);
}

TEST_F(WineProgram, AnAltKeypadScanOfACataloguedCodeShowsItsCard) {
    write_list(false, 1);
    ASSERT_NO_FATAL_FAILURE(start_pos());
    ASSERT_NO_FATAL_FAILURE(start_app());
    ASSERT_NO_FATAL_FAILURE(scan_until_shown());  // the hook hears the keyboard from here on
    ASSERT_TRUE(wait_until([&] { return !panel_visible(); }, 15s));
    // Not a diagnostic card of "0055..." but the catalogued card, which alone shows outside
    // diagnostic mode.
    scan_alt_keypad(CODE);
    EXPECT_TRUE(wait_until([&] { return panel_visible(); }, 10s))
        << "no card for an Alt+keypad scan of " << CODE;
}

TEST_F(WineProgram, DemoShowsTheCardAndEndsByItself) {
    write_list(false, 1);
    const auto t0 = Clock::now();
    ASSERT_NO_FATAL_FAILURE(start_app({"--demo"}));
    EXPECT_TRUE(wait_until([&] { return panel_visible(); }, 60s));
    const int status = app.wait_exit(90s);
    const auto took = Clock::now() - t0;
    ASSERT_NE(status, -1) << "the demo did not end";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // 700 ms to the show, 1000 ms on screen, 1500 ms more: about 3.2 s after the loop starts.
    EXPECT_GE(took, 3000ms);
}

// What earlier runs left in the cache, and a valid answer already in the cache form.
const std::string OLD_CACHE =
    R"({"produtos": [{"codbarras": "111111", "nome": "antigo"}], "segundos_popup": 1})";
const std::string SERVED =
    R"({"produtos": [{"codbarras": "333333", "nome": "nuvem"}], "segundos_popup": 1})";

// HTTPS through the Schannel plugin and wine's TLS: the program runs --demo, which ends once the
// fetch at start has succeeded or failed; the cache tells which. Each case has a wine server of
// its own, since wine keeps the trusted roots it imported for as long as its server runs.
TEST_F(WineProgram, HttpsIsAcceptedOnlyFromAServerThatTheSystemTrusts) {
    if (!private_mounts_available()) GTEST_SKIP() << "needs a private mount namespace (root)";
    TempDir certs_dir;
    Certificates certs(certs_dir.path());
    ASSERT_TRUE(certs.ok);
    ConfigServer trusted(certs.cert, certs.key);
    ConfigServer self_signed(certs.self_signed_cert, certs.self_signed_key);
    for (auto* s : {&trusted, &self_signed}) {
        ASSERT_TRUE(s->ok());
        Route r;
        r.body = SERVED;
        s->set_routes({{"", r}});
    }
    struct Case {
        const char* what;
        ConfigServer* server;
        bool trust_ca;  // the test CA among the system's roots, inside a private namespace
        bool accepted;
    };
    const std::vector<Case> cases = {
        {"signed by the CA that the system trusts", &trusted, true, true},
        {"self-signed", &self_signed, true, false},
        {"signed by the CA, which the system does not trust", &trusted, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(shared_wine()->restart_server());
        write_file(dir / "data" / "config_url.txt", c.server->base() + "\n");
        write_file(dir / "data" / "config_cache.json", OLD_CACHE);
        const size_t asked = c.server->requests().size();
        app = shared_wine()->start({PROGRAM.string(), "--demo"},
                                   {{"BA_HOME", WineSession::windows_path(dir / "data")}},
                                   (dir / "stderr.txt").string(), c.trust_ca ? certs.ca_dir : "");
        const int status = app.wait_exit(120s);
        ASSERT_NE(status, -1) << "the demo did not end";
        EXPECT_EQ(read_file(dir / "data" / "config_cache.json").value_or(""),
                  c.accepted ? SERVED : OLD_CACHE);
        // A refused certificate ends the connection before any request is made.
        EXPECT_EQ(c.server->requests().size(), asked + (c.accepted ? 1 : 0));
    }
    EXPECT_TRUE(shared_wine()->restart_server());
}

}  // namespace
}  // namespace brivatag
