// The real program under a private X server, as a cashier meets it: an xterm running
// `cat > file` is the POS and has the focus, xdotool is the scanner.

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/x_session.h"

namespace brivatag {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kProgram = BRIVATAG_BINARY_DIR "/app/brivatag";
const std::string kCode = "7891234567895";  // catalogued, with a companion
const std::string kCompanion = "789100";

std::string read_file(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

void write_file(const fs::path& p, const std::string& s) {
    std::ofstream f(p, std::ios::binary);
    f << s;
}

std::string trim(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s;
}

struct Geometry {
    int x = -1, y = -1, w = -1, h = -1;
};

class EndToEnd : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override {
        x = std::make_unique<XSession>(GetParam());
        ASSERT_TRUE(x->ok()) << "Xvfb did not start";
        dir = fs::temp_directory_path() /
              ("brivatag-e2e-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        fs::remove_all(dir);
        fs::create_directories(dir / "data");
        // A refused connection: the cloud step fails at once and lista.json is used.
        write_file(dir / "data" / "config_url.txt", "http://127.0.0.1:9\n");
    }
    void TearDown() override {
        app.stop();
        pos.stop();
        x.reset();
        fs::remove_all(dir);
    }

    void write_list(bool diag, double seconds = 3) {
        std::ostringstream s;
        s << R"({"diagnostico": )" << (diag ? "true" : "false") << R"(, "segundos_popup": )"
          << seconds << R"(, "produtos": [{"codbarras": ")" << kCode
          << R"(", "nome": "Cafe Torrado 500g", "preco": "R$ 4,99", "mensagem": "Leve o filtro",)"
          << R"( "codadd": ")" << kCompanion << R"("}]})";
        write_file(dir / "data" / "lista.json", s.str());
    }

    // The POS: an xterm whose typed lines land in pos.txt; it gets the focus.
    void start_pos() {
        pos = x->spawn({"xterm", "-geometry", "80x20+20+20", "-e", "sh", "-c",
                        "cat > '" + (dir / "pos.txt").string() + "'"});
        ASSERT_TRUE(wait_until([&] { return fs::exists(dir / "pos.txt"); }, 20s));
        pos_window = trim(x->run({"xdotool", "search", "--sync", "--pid", std::to_string(pos.pid()),
                                  "--class", "xterm"}));
        pos_window = pos_window.substr(0, pos_window.find('\n'));
        ASSERT_FALSE(pos_window.empty());
        // Asked again until it holds: the xterm may not be mapped or managed yet.
        ASSERT_TRUE(wait_until(
            [&] {
                x->run({"xdotool", GetParam() ? "windowactivate" : "windowfocus", pos_window});
                return wait_until([&] { return focused() == pos_window; }, 500ms);
            },
            20s));
    }

    std::string focused() {
        return trim(x->run({"xdotool", GetParam() ? "getactivewindow" : "getwindowfocus"}));
    }

    void start_app(std::vector<std::string> extra = {}) {
        std::vector<std::string> argv{kProgram};
        argv.insert(argv.end(), extra.begin(), extra.end());
        app = x->spawn(argv, {{"BA_HOME", (dir / "data").string()}}, "",
                       (dir / "stderr.txt").string());
        // The panel's native window only comes to exist at its first show.
        ASSERT_TRUE(app.running());
    }

    std::string visible_panel() {
        std::string ids =
            trim(x->run({"xdotool", "search", "--onlyvisible", "--name", "^Brivatag$"}));
        return ids.substr(0, ids.find('\n'));
    }

    bool panel_visible() { return !visible_panel().empty(); }

    Geometry panel_geometry() {
        Geometry g;
        std::istringstream out(x->run({"xdotool", "getwindowgeometry", "--shell", panel_window}));
        std::string line;
        while (std::getline(out, line)) {
            auto eq = line.find('=');
            if (eq == std::string::npos) continue;
            int v = std::atoi(line.c_str() + eq + 1);
            std::string k = line.substr(0, eq);
            if (k == "X") g.x = v;
            if (k == "Y") g.y = v;
            if (k == "WIDTH") g.w = v;
            if (k == "HEIGHT") g.h = v;
        }
        return g;
    }

    void scan(const std::string& code, int delay_ms = 10) {
        x->run({"xdotool", "type", "--delay", std::to_string(delay_ms), code});
        x->run({"xdotool", "key", "Return"});
    }

    // The hook is installed just after the window exists; scan until a card proves it is on.
    void scan_until_shown() {
        ASSERT_TRUE(wait_until(
            [&] {
                scan(kCode);
                return wait_until([&] { return panel_visible(); }, 2s);
            },
            40s))
            << read_file(dir / "stderr.txt");
        panel_window = visible_panel();
    }

    std::unique_ptr<XSession> x;
    fs::path dir;
    ChildProcess pos, app;
    std::string pos_window, panel_window;
    static inline int counter = 0;
};

TEST_P(EndToEnd, ABurstShowsTheCardAtItsRestingPlaceAndItHidesAfterTheDisplayTime) {
    write_list(false, 2);
    ASSERT_NO_FATAL_FAILURE(start_pos());
    ASSERT_NO_FATAL_FAILURE(start_app());
    ASSERT_NO_FATAL_FAILURE(scan_until_shown());
    // 1920 x 1080: W 384, H 756, x_final 1513, y 162.
    ASSERT_TRUE(wait_until([&] { return panel_geometry().x == 1513; }, 5s));
    Geometry g = panel_geometry();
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
    scan(kCode, 400);  // about 200 ms between keys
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

// Finds the add button on a screenshot: the card's only red band taller than 30 px (the tag
// band above it is about 20 px). Only the column's edges are sampled, where no text lies.
bool find_add_button(XSession& x, const fs::path& shot, int& bx, int& by) {
    x.run({"import", "-window", "root", shot.string()});
    QImage img(QString::fromStdString(shot.string()));
    if (img.isNull()) return false;
    const QColor red("#ec3013");
    const int left = 1513 + 8 + 16, right = 1513 + 384 - 6 - 16;  // the card's column
    auto red_row = [&](int yy) {
        for (int dx = 1; dx <= 8; ++dx)
            if (img.pixelColor(left + dx, yy) != red || img.pixelColor(right - dx, yy) != red)
                return false;
        return true;
    };
    int run = 0;
    for (int yy = 162; yy < 162 + 756; ++yy) {
        run = red_row(yy) ? run + 1 : 0;
        if (run == 30) {
            bx = (left + right) / 2;
            by = yy - 15;
            return true;
        }
    }
    return false;
}

TEST_P(EndToEnd, TheAddButtonTypesTheCompanionIntoThePosAndTheDetectorIgnoresIt) {
    write_list(true, 30);  // in diagnostic mode an overheard injection would show a card
    ASSERT_NO_FATAL_FAILURE(start_pos());
    ASSERT_NO_FATAL_FAILURE(start_app());
    ASSERT_NO_FATAL_FAILURE(scan_until_shown());
    ASSERT_TRUE(wait_until([&] { return panel_geometry().x == 1513; }, 5s));
    int bx = 0, by = 0;
    // Polled: under load the card may still be painting when the panel comes to rest. And the
    // hook may have come up in the middle of the scan that showed the first card, whose tail is
    // then a diagnostic card without a button: another whole scan replaces it.
    ASSERT_TRUE(wait_until(
        [&] {
            if (wait_until([&] { return find_add_button(*x, dir / "shot.png", bx, by); }, 5s))
                return true;
            scan(kCode);
            return false;
        },
        40s));
    x->run({"xdotool", "mousemove", std::to_string(bx), std::to_string(by), "click", "1"});
    ASSERT_TRUE(wait_until([&] { return !panel_visible(); }, 10s));
    ASSERT_TRUE(wait_until(
        [&] {
            std::string s = read_file(dir / "pos.txt");
            return s.size() >= kCompanion.size() + 1 &&
                   s.compare(s.size() - kCompanion.size() - 1, std::string::npos,
                             kCompanion + "\n") == 0;
        },
        10s))
        << read_file(dir / "pos.txt");
    // Every line the POS got is a scanned code, and the companion came last.
    std::istringstream lines(read_file(dir / "pos.txt"));
    std::string line, last;
    while (std::getline(lines, line)) {
        EXPECT_TRUE(line == kCode || line == kCompanion) << line;
        last = line;
    }
    EXPECT_EQ(last, kCompanion);
    std::this_thread::sleep_for(1s);  // a tick or two in which a wrong card would appear
    EXPECT_FALSE(panel_visible()) << "the injected keys were taken for a scan";
    EXPECT_EQ(focused(), pos_window);
}

INSTANTIATE_TEST_SUITE_P(WindowManager, EndToEnd, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "openbox" : "bare"; });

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

INSTANTIATE_TEST_SUITE_P(WindowManager, EndToEndDemo, ::testing::Values(false));

TEST(EndToEndStart, WithoutADisplayItSaysSoOnOneLineAndFails) {
    fs::path err = fs::temp_directory_path() / ("brivatag-nodisplay-" + std::to_string(getpid()));
    ChildProcess p(
        {"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM=xcb", kProgram}, {}, "",
        err.string());
    int status = p.wait_exit(30s);
    ASSERT_NE(status, -1);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0);
    std::string msg = read_file(err);
    EXPECT_NE(msg.find("display"), std::string::npos) << msg;
    EXPECT_EQ(std::count(msg.begin(), msg.end(), '\n'), 1) << msg;
    fs::remove(err);
}

}  // namespace
}  // namespace brivatag
