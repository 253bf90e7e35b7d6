// The real program under a private X server, as a cashier meets it: an xterm running
// `cat > file` is the POS and has the focus, xdotool is the scanner.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/e2e/end_to_end.h"

namespace brivatag {
namespace {

TEST_P(EndToEnd, ABurstShowsTheCardAtItsRestingPlaceAndItHidesAfterTheDisplayTime) {
    write_list(false, 2);
    ASSERT_NO_FATAL_FAILURE(start_pos());
    ASSERT_NO_FATAL_FAILURE(start_app());
    ASSERT_NO_FATAL_FAILURE(scan_until_shown());
    // 1920 x 1080: W 384, H 756, x_final 1513, y 162.
    ASSERT_TRUE(wait_until([&] { return panel_geometry().x == 1513; }, 5s));
    WindowGeometry g = panel_geometry();
    EXPECT_EQ(g.y, 162);
    EXPECT_EQ(g.w, 384);
    EXPECT_EQ(g.h, 756);
    EXPECT_TRUE(wait_until([&] { return !panel_visible(); }, 10s));
    EXPECT_EQ(focused(), pos_window) << "the POS keeps the focus";
}

TEST_P(EndToEnd, HumanSpeedTypingShowsNothing) {
    write_list(true);  // diagnostic mode would show any code that the detector took
    ASSERT_NO_FATAL_FAILURE(start_pos());
    ASSERT_NO_FATAL_FAILURE(start_app());
    ASSERT_NO_FATAL_FAILURE(scan_until_shown());
    x->run({"xdotool", "key", "Escape"});
    x->run({"xdotool", "mousemove", "1700", "500", "click", "1"});
    ASSERT_TRUE(wait_until([&] { return !panel_visible(); }, 10s));
    scan(CODE, 400);  // about 200 ms between keys
    // Nothing to wait for but time: a card would come within a tick of the Enter.
    std::this_thread::sleep_for(1500ms);
    EXPECT_FALSE(panel_visible());
}

TEST_P(EndToEnd, AClickOnTheCardHidesIt) {
    write_list(false, 30);
    ASSERT_NO_FATAL_FAILURE(start_pos());
    ASSERT_NO_FATAL_FAILURE(start_app());
    ASSERT_NO_FATAL_FAILURE(scan_until_shown());
    ASSERT_TRUE(wait_until([&] { return panel_geometry().x == 1513; }, 5s));
    // The logo header, near the top of the card: not the add button.
    x->run({"xdotool", "mousemove", "1560", "200", "click", "1"});
    EXPECT_TRUE(wait_until([&] { return !panel_visible(); }, 10s));
    EXPECT_EQ(focused(), pos_window);
}

TEST_P(EndToEnd, TheAddButtonTypesTheCompanionIntoThePosAndTheDetectorIgnoresIt) {
    write_list(true, 30);  // in diagnostic mode an overheard injection would show a card
    ASSERT_NO_FATAL_FAILURE(start_pos());
    ASSERT_NO_FATAL_FAILURE(start_app());
    ASSERT_NO_FATAL_FAILURE(scan_until_shown());
    // The first card may be a diagnostic one, without the button: a hook that came up in the
    // middle of a scan heard only its end. Hidden, and scanned again now that the hook is on.
    ASSERT_TRUE(wait_until([&] { return panel_geometry().x == 1513; }, 5s));
    x->run({"xdotool", "mousemove", "1560", "200", "click", "1"});
    ASSERT_TRUE(wait_until([&] { return !panel_visible(); }, 10s));
    scan(CODE);
    ASSERT_TRUE(wait_until([&] { return panel_visible(); }, 10s));
    ASSERT_TRUE(wait_until([&] { return panel_geometry().x == 1513; }, 5s));
    int bx = 0, by = 0;
    // Polled: under load the card may still be painting when the panel comes to rest.
    ASSERT_TRUE(wait_until(
        [&] { return find_add_button(*x, dir / "shot.ppm", panel_geometry(), bx, by); }, 10s));
    x->run({"xdotool", "mousemove", std::to_string(bx), std::to_string(by), "click", "1"});
    ASSERT_TRUE(wait_until([&] { return !panel_visible(); }, 10s));
    ASSERT_TRUE(wait_until(
        [&] {
            std::string s = read_file(dir / "pos.txt").value_or("");
            return s.size() >= COMPANION.size() + 1 &&
                   s.compare(s.size() - COMPANION.size() - 1, std::string::npos,
                             COMPANION + "\n") == 0;
        },
        10s))
        << read_file(dir / "pos.txt").value_or("");
    // Every line the POS got is a scanned code, and the companion came last.
    std::istringstream lines(read_file(dir / "pos.txt").value_or(""));
    std::string line, last;
    while (std::getline(lines, line)) {
        EXPECT_TRUE(line == CODE || line == COMPANION) << line;
        last = line;
    }
    EXPECT_EQ(last, COMPANION);
    std::this_thread::sleep_for(1s);  // a tick or two in which a wrong card would appear
    EXPECT_FALSE(panel_visible()) << "the injected keys were taken for a scan";
    EXPECT_EQ(focused(), pos_window);
}

INSTANTIATE_TEST_SUITE_P(WindowManager, EndToEnd,
                         ::testing::Values(WindowManager::none, WindowManager::openbox), wm_name);

// The add button with another program's window, a terminal, lying right under the panel: the
// companion code goes into the POS or nowhere, never into that terminal.
class EndToEndAddButton : public EndToEnd {
  protected:
    void TearDown() override {
        other.stop();
        EndToEnd::TearDown();
    }

    // The terminal under the panel first, then the POS, which gets the focus; a card with its
    // button at rest.
    void start_all(bool diag = false, const std::string& companion = COMPANION) {
        write_list(diag, 30, companion);
        other = x->spawn({"xterm", "-T", "brivatag-other", "-geometry", "70x64+1480+120", "-e",
                          "sh", "-c", "cat > '" + (dir / "other.txt").string() + "'"});
        ASSERT_TRUE(wait_until([&] { return fs::exists(dir / "other.txt"); }, 20s));
        // Mapped before the POS comes: a window manager hands a new window the focus.
        other_window = chomp(
            x->run({"xdotool", "search", "--sync", "--onlyvisible", "--name", "^brivatag-other$"}));
        other_window = other_window.substr(0, other_window.find('\n'));
        ASSERT_NO_FATAL_FAILURE(start_pos());
        ASSERT_NE(pos_window, other_window);
        ASSERT_TRUE(other.running());
        ASSERT_NO_FATAL_FAILURE(start_app());
        ASSERT_TRUE(give_focus(pos_window));
        ASSERT_NO_FATAL_FAILURE(scan_until_shown());
        ASSERT_TRUE(wait_until([&] { return panel_geometry().x == 1513; }, 5s));
        if (diag) {
            // The first card may be a diagnostic one, from the end of a scan the hook came up in.
            x->run({"xdotool", "mousemove", "1560", "200", "click", "1"});
            ASSERT_TRUE(wait_until([&] { return !panel_visible(); }, 10s));
            scan(CODE);
            ASSERT_TRUE(wait_until([&] { return panel_visible(); }, 10s));
            ASSERT_TRUE(wait_until([&] { return panel_geometry().x == 1513; }, 5s));
        }
        ASSERT_TRUE(wait_until(
            [&] { return find_add_button(*x, dir / "shot.ppm", panel_geometry(), bx, by); }, 10s));
    }

    void point_at_button() {
        x->run({"xdotool", "mousemove", std::to_string(bx), std::to_string(by)});
    }

    // How many lines the POS got that are exactly `line`.
    int pos_lines(const std::string& line) {
        std::istringstream lines(read_file(dir / "pos.txt").value_or(""));
        int n = 0;
        for (std::string l; std::getline(lines, l);) n += l == line;
        return n;
    }

    ChildProcess other;
    std::string other_window;
    int bx = 0, by = 0;
};

TEST_P(EndToEndAddButton, ADoublePressAddsOnceAndNothingFallsThrough) {
    ASSERT_NO_FATAL_FAILURE(start_all());
    point_at_button();
    x->run({"xdotool", "click", "--repeat", "2", "--delay", "40", "1"});
    ASSERT_TRUE(wait_until([&] { return pos_lines(COMPANION) == 1; }, 10s))
        << read_file(dir / "pos.txt").value_or("");
    ASSERT_TRUE(wait_until([&] { return !panel_visible(); }, 10s));
    std::this_thread::sleep_for(1500ms);  // time for a second injection to show itself
    EXPECT_EQ(pos_lines(COMPANION), 1) << read_file(dir / "pos.txt").value_or("");
    EXPECT_EQ(read_file(dir / "other.txt").value_or(""), "");
    EXPECT_EQ(focused(), pos_window);
}

TEST_P(EndToEndAddButton, WithThePosClosedNothingIsTypedAnywhere) {
    ASSERT_NO_FATAL_FAILURE(start_all());
    pos.stop();
    // The terminal under the panel is what has the focus now.
    ASSERT_TRUE(give_focus(other_window));
    point_at_button();
    x->run({"xdotool", "click", "1"});
    ASSERT_TRUE(wait_until([&] { return !panel_visible(); }, 10s));
    std::this_thread::sleep_for(1500ms);
    EXPECT_EQ(read_file(dir / "other.txt").value_or(""), "");
}

TEST_P(EndToEndAddButton, ShiftHeldAtThePressIsWaitedFor) {
    ASSERT_NO_FATAL_FAILURE(start_all());
    point_at_button();
    x->run({"xdotool", "keydown", "shift"});
    x->run({"xdotool", "click", "1"});
    std::this_thread::sleep_for(600ms);
    x->run({"xdotool", "keyup", "shift"});
    EXPECT_TRUE(wait_until([&] { return pos_lines(COMPANION) == 1; }, 10s))
        << read_file(dir / "pos.txt").value_or("");
    std::istringstream lines(read_file(dir / "pos.txt").value_or(""));
    for (std::string line; std::getline(lines, line);)
        EXPECT_TRUE(line == CODE || line == COMPANION) << line;
    EXPECT_EQ(read_file(dir / "other.txt").value_or(""), "");
}

// 3,000 digits take long to type; in diagnostic mode any of them overheard would show a card.
TEST_P(EndToEndAddButton, ALongCompanionCodeIsNeverTakenForAScan) {
    const std::string long_code(3000, '5');
    ASSERT_NO_FATAL_FAILURE(start_all(true, long_code));
    point_at_button();
    x->run({"xdotool", "click", "1"});
    ASSERT_TRUE(wait_until([&] { return pos_lines(long_code) == 1; }, 60s))
        << read_file(dir / "pos.txt").value_or("").size();
    std::this_thread::sleep_for(1s);  // a tick or two in which a wrong card would appear
    EXPECT_FALSE(panel_visible()) << "the injected keys were taken for a scan";
    EXPECT_EQ(focused(), pos_window);
}

INSTANTIATE_TEST_SUITE_P(WindowManager, EndToEndAddButton,
                         ::testing::Values(WindowManager::none, WindowManager::openbox), wm_name);

class EndToEndDemo : public EndToEnd {};

TEST_P(EndToEndDemo, DemoShowsTheFirstEntryAndEndsAfterTheDisplayTime) {
    write_list(false, 1);
    auto t0 = std::chrono::steady_clock::now();
    ASSERT_NO_FATAL_FAILURE(start_app({"--demo"}));
    EXPECT_TRUE(wait_until([&] { return panel_visible(); }, 15s));
    int status = app.wait_exit(30s);
    auto took = std::chrono::steady_clock::now() - t0;
    ASSERT_NE(status, -1) << "the demo did not end";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // 700 ms to the show, 1000 ms on screen, 1500 ms more: about 3.2 s after start.
    EXPECT_GE(took, 3000ms);
    EXPECT_LE(took, 15000ms);
}

// The toolkit would take options of its own from the program's command line: mirror the card,
// restyle it. The program refuses every option it does not know, before the toolkit or a window
// exists: on a display, each such command line ends at once with exit code 2 and shows nothing.
TEST_P(EndToEndDemo, TheToolkitsOwnOptionsAreRefusedBeforeAnyWindow) {
    write_list(false, 4);
    const fs::path qss = dir / "green.qss";
    write_file(qss, "* { background: #00ff00; color: #00ff00; }\n");
    struct Row {
        const char* what;
        std::vector<std::string> options;
    };
    const std::vector<Row> rows = {
        {"right to left", {"-reverse"}},
        {"a style sheet", {"-stylesheet", qss.string()}},
        {"a style sheet in one word", {"-stylesheet=" + qss.string()}},
        {"a platform plugin", {"-platform", "offscreen"}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        std::vector<std::string> argv{PROGRAM, "--demo"};
        argv.insert(argv.end(), r.options.begin(), r.options.end());
        app = x->spawn(argv, {{"BA_HOME", (dir / "data").string()}}, "",
                       (dir / "stderr.txt").string());
        const int status = app.wait_exit(30s);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
        EXPECT_NE(read_file((dir / "stderr.txt").string()).value_or("").find("unknown option"),
                  std::string::npos);
        EXPECT_FALSE(panel_visible());
    }
    // And the demo alone still shows its card and ends by itself.
    ASSERT_NO_FATAL_FAILURE(start_app({"--demo"}));
    ASSERT_TRUE(wait_until([&] { return panel_visible(); }, 15s));
    const int status = app.wait_exit(30s);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

INSTANTIATE_TEST_SUITE_P(WindowManager, EndToEndDemo, ::testing::Values(WindowManager::none));

// Whether process `pid` holds a whole-file lock (as /proc/locks lists them).
bool holds_a_lock(pid_t pid) {
    std::istringstream rows(read_file("/proc/locks").value_or(""));
    for (std::string row; std::getline(rows, row);) {
        std::istringstream fields(row);
        std::string number, kind, mode, access, owner;
        fields >> number >> kind >> mode >> access >> owner;
        if (kind == "FLOCK" && access == "WRITE" && owner == std::to_string(pid)) return true;
    }
    return false;
}

class EndToEndInstances : public EndToEnd {};

// One program per data folder: a second start leaves at once with one line and code 3, and a
// lock left by a killed program does not stop the next start.
TEST_P(EndToEndInstances, ASecondStartOnTheSameDataFolderLeavesAtOnce) {
    write_list(false);
    ASSERT_NO_FATAL_FAILURE(start_pos());
    ASSERT_NO_FATAL_FAILURE(start_app());
    ASSERT_TRUE(wait_until([&] { return holds_a_lock(app.pid()); }, 20s));

    const auto t0 = std::chrono::steady_clock::now();
    ChildProcess second = x->spawn({PROGRAM}, {{"BA_HOME", (dir / "data").string()}}, "",
                                   (dir / "second.txt").string());
    const int status = second.wait_exit(30s);
    ASSERT_NE(status, -1) << "the second start did not leave";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << status;
    // At once: before the cloud step or any window.
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 10s);
    const std::string msg = read_file(dir / "second.txt").value_or("");
    EXPECT_NE(msg.find("already running"), std::string::npos) << msg;
    EXPECT_EQ(std::count(msg.begin(), msg.end(), '\n'), 1) << msg;
    EXPECT_TRUE(app.running());

    ::kill(app.pid(), SIGKILL);
    ASSERT_NE(app.wait_exit(10s), -1);
    ASSERT_TRUE(fs::exists(dir / "data" / "brivatag.lock"));  // left behind, and stale
    ASSERT_NO_FATAL_FAILURE(start_app());
    ASSERT_NO_FATAL_FAILURE(scan_until_shown());
    EXPECT_TRUE(app.running());
    EXPECT_TRUE(holds_a_lock(app.pid()));
}

// One program per user and display, whatever its data folder (a second install, another
// BA_HOME): the second leaves at once with one line and code 3, and every scan still shows one
// card. On another display the same folder's copy runs and hears its own keyboard.
TEST_P(EndToEndInstances, ASecondCopyFromAnotherFolderOnTheSameDisplayLeavesAtOnce) {
    write_list(false);
    ASSERT_NO_FATAL_FAILURE(start_pos());
    ASSERT_NO_FATAL_FAILURE(start_app());
    ASSERT_NO_FATAL_FAILURE(scan_until_shown());
    const fs::path other = fresh_program_folder("brivatag-e2e-other-", counter++);
    fs::copy_file(dir / "data" / "lista.json", other / "data" / "lista.json");

    ChildProcess second = x->spawn({PROGRAM}, {{"BA_HOME", (other / "data").string()}}, "",
                                   (other / "second.txt").string());
    const int status = second.wait_exit(30s);
    ASSERT_NE(status, -1) << "the second copy did not leave";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << status;
    const std::string msg = read_file(other / "second.txt").value_or("");
    EXPECT_NE(msg.find("already running in this session"), std::string::npos) << msg;
    EXPECT_NE(msg.find((other / "data").string()), std::string::npos) << "names its folder";
    EXPECT_EQ(std::count(msg.begin(), msg.end(), '\n'), 1) << msg;
    EXPECT_TRUE(app.running());
    ASSERT_TRUE(wait_until([&] { return !panel_visible(); }, 10s));
    scan(CODE);
    ASSERT_TRUE(wait_until([&] { return panel_visible(); }, 5s));
    const std::string cards =
        chomp(x->run({"xdotool", "search", "--onlyvisible", "--name", "^Brivatag$"}));
    EXPECT_EQ(std::count(cards.begin(), cards.end(), '\n'), 0) << "one card: " << cards;
    // --check still runs, and tells why a start from that folder would end.
    ChildProcess check = x->spawn({PROGRAM, "--check"}, {{"BA_HOME", (other / "data").string()}},
                                  (other / "check.txt").string());
    ASSERT_NE(check.wait_exit(60s), -1);
    const std::string report = read_file(other / "check.txt").value_or("");
    EXPECT_NE(
        report.find("\nsession: a Brivatag runs in this session: a start here ends at once\n"),
        std::string::npos)
        << report;
    EXPECT_NE(report.find("\nrunning: no Brivatag holds this data folder's lock\n"),
              std::string::npos)
        << report;

    // Another display is another session: the same folder's copy runs there.
    XSession elsewhere(WindowManager::none, 1920, 1080);
    ASSERT_TRUE(elsewhere.ok());
    ChildProcess there = elsewhere.spawn({PROGRAM}, {{"BA_HOME", (other / "data").string()}}, "",
                                         (other / "there.txt").string());
    const bool shown = wait_until(
        [&] {
            elsewhere.run({"xdotool", "type", "--delay", "10", CODE});
            elsewhere.run({"xdotool", "key", "Return"});
            return wait_until(
                [&] {
                    return !chomp(elsewhere.run({"xdotool", "search", "--onlyvisible", "--name",
                                                 "^Brivatag$"}))
                                .empty();
                },
                2s);
        },
        40s);
    EXPECT_TRUE(shown) << read_file(other / "there.txt").value_or("");
    EXPECT_TRUE(there.running());
    there.stop();
    fs::remove_all(other);
}

INSTANTIATE_TEST_SUITE_P(WindowManager, EndToEndInstances, ::testing::Values(WindowManager::none));

class EndToEndDataFolder : public EndToEnd {
  protected:
    // The program on `data`, as the checkout's user: as root, the program runs as nobody, whom
    // a read-only FIFO refuses a write open. The service is out of reach at once (a refusing
    // proxy) whatever address the folder names.
    void start_on(const fs::path& data) {
        std::vector<std::string> argv{PROGRAM};
        if (::geteuid() == 0)
            argv.insert(argv.begin(),
                        {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
        const std::string proxy = "http://127.0.0.1:9";
        app = x->spawn(argv,
                       {{"BA_HOME", data.string()}, {"http_proxy", proxy}, {"https_proxy", proxy}},
                       "", (dir / "stderr.txt").string());
        ASSERT_TRUE(app.running());
    }
};

// Anything but a file in the place of each file of the data folder (the lock, config_url.txt,
// the cache, the photo; or lista.json, with the product in the cache): the start neither waits
// on it nor stops, and the card still shows for the product the folder holds.
TEST_P(EndToEndDataFolder, AnythingButAFileNeitherHoldsNorStopsTheStart) {
    const std::string product =
        R"({"produtos": [{"codbarras": ")" + CODE + R"(", "nome": "Cafe", "foto": "cafe.png"}]})";
    ASSERT_NO_FATAL_FAILURE(start_pos());
    int round = 0;
    for (const NotAFile& kind : not_a_file_kinds()) {
        for (const bool list_taken : {false, true}) {
            SCOPED_TRACE(std::string(kind.what) + (list_taken ? " as lista.json" : " as the rest"));
            const fs::path data = dir / ("data-" + std::to_string(round++));
            fs::create_directories(data / "fotos");
            if (list_taken) {
                ASSERT_TRUE(kind.make(data / "lista.json"));
                write_file(data / "config_cache.json", product);
                write_file(data / "config_url.txt", "http://127.0.0.1:9\n");
            } else {
                for (const char* name :
                     {"brivatag.lock", "config_url.txt", "config_cache.json", "fotos/cafe.png"})
                    ASSERT_TRUE(kind.make(data / name)) << name;
                write_file(data / "lista.json", product);
            }
            ASSERT_NO_FATAL_FAILURE(start_on(data));
            ASSERT_NO_FATAL_FAILURE(scan_until_shown());
            EXPECT_TRUE(app.running());
            app.stop();
            ASSERT_TRUE(wait_until([&] { return !panel_visible(); }, 10s));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(WindowManager, EndToEndDataFolder, ::testing::Values(WindowManager::none));

TEST(EndToEndStart, WithoutADisplayItSaysSoOnOneLineAndFails) {
    fs::path err = fs::temp_directory_path() / ("brivatag-nodisplay-" + std::to_string(getpid()));
    ChildProcess p(
        {"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM=xcb", PROGRAM}, {}, "",
        err.string());
    int status = p.wait_exit(30s);
    ASSERT_NE(status, -1);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0);
    std::string msg = read_file(err).value_or("");
    EXPECT_NE(msg.find("display"), std::string::npos) << msg;
    EXPECT_EQ(std::count(msg.begin(), msg.end(), '\n'), 1) << msg;
    fs::remove(err);
}

}  // namespace
}  // namespace brivatag
