#pragma once
// The fixture of the Windows program's end-to-end tests: the program from dist/windows/ under wine
// in the shared session, a small Windows program of the tests as the POS with the focus, and
// xdotool as the scanner; the constants of their list and screen.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e_win/wine_environment.h"
#include "tests/support/files.h"
#include "tests/support/panel_probe.h"

namespace brivatag {

inline const std::filesystem::path POS_PROGRAM = test_pos();
inline const std::filesystem::path PROGRAM = windows_dist() / "brivatag" / "brivatag.exe";

inline const std::string CODE = "7891234567895";  // catalogued, with a companion
inline const std::string COMPANION = "789100";
inline const std::string UNKNOWN_CODE = "4006381333931";
inline const std::string POS_TITLE = "Brivatag test POS";
// 1920 x 1080: the panel rests at x 1513, y 162 and is 384 x 756.
inline constexpr int REST_X = 1513, REST_Y = 162, PANEL_W = 384, PANEL_H = 756;
// Milliseconds between keys: a scanner's burst, and a person typing.
inline constexpr int SCANNER_MS = 12, HUMAN_MS = 250;

inline std::string first_line(const std::string& s) {
    return chomp(s.substr(0, s.find('\n')));
}

inline std::vector<std::string> lines_of(const std::string& s) {
    std::vector<std::string> out;
    std::istringstream in(s);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

inline std::string list_json(bool diag, double seconds, const std::string& companion = COMPANION) {
    std::ostringstream s;
    s << R"({"diagnostico": )" << (diag ? "true" : "false") << R"(, "segundos_popup": )" << seconds
      << R"(, "produtos": [{"codbarras": ")" << CODE
      << R"(", "nome": "Cafe Torrado 500g", "preco": "R$ 4,99", "mensagem": "Leve o filtro",)"
      << R"( "codadd": ")" << companion << R"("}]})";
    return s.str();
}

class WineProgram : public SharedWineTest {
  protected:
    void SetUp() override {
        SharedWineTest::SetUp();
        if (stopped()) return;
        ASSERT_TRUE(std::filesystem::exists(PROGRAM))
            << PROGRAM << ": scripts/build-windows.sh makes it";
        dir = fresh_program_folder("brivatag-wine-e2e-", counter++);
    }
    void TearDown() override {
        app.stop();
        other.stop();
        pos.stop();
        std::filesystem::remove_all(dir);
    }

    XSession& x() { return shared_wine()->x(); }

    void write_list(bool diag, double seconds, const std::string& companion = COMPANION) {
        write_file(dir / "data" / "lista.json", list_json(diag, seconds, companion));
    }

    // A window of the tests' POS program titled `title`, writing the lines it receives to `file`
    // of the test's folder, with `options` (pos_window.cpp's: the kind of POS it plays): started
    // into `child`, its X window in `window` once it shows.
    void start_pos_window(ChildProcess& child, std::string& window, const std::string& file,
                          const std::string& title, const std::vector<std::string>& options = {}) {
        ASSERT_TRUE(std::filesystem::exists(POS_PROGRAM))
            << POS_PROGRAM << ": scripts/run-windows-tests.sh builds it";
        std::filesystem::remove(dir / file);
        std::vector<std::string> argv{POS_PROGRAM.string(), WineSession::windows_path(dir / file),
                                      title};
        argv.insert(argv.end(), options.begin(), options.end());
        child = shared_wine()->start(argv);
        ASSERT_TRUE(wait_until([&] { return std::filesystem::exists(dir / file); },
                               std::chrono::seconds(60)));
        ASSERT_TRUE(wait_until(
            [&] {
                window = first_line(
                    x().run({"xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"}));
                return !window.empty();
            },
            std::chrono::seconds(30)));
    }

    // The POS: our Windows window, which writes the lines it receives to pos.txt; it gets the
    // focus. (Under wine the keyboard hook hears only keys that go to wine's own windows.)
    void start_pos(const std::vector<std::string>& options = {}) {
        ASSERT_NO_FATAL_FAILURE(start_pos_window(pos, pos_window, "pos.txt", POS_TITLE, options));
        // Asked again until it holds: the window may not be managed yet.
        ASSERT_TRUE(wait_until(
            [&] {
                x().run({"xdotool", "windowactivate", pos_window});
                return wait_until([&] { return focused() == pos_window; },
                                  std::chrono::milliseconds(500));
            },
            std::chrono::seconds(30)));
    }

    // Another program's window of the same kind, writing to other.txt, which the test places.
    void start_other() {
        ASSERT_NO_FATAL_FAILURE(
            start_pos_window(other, other_window, "other.txt", "Brivatag other window"));
    }

    std::string focused() { return chomp(x().run({"xdotool", "getactivewindow"})); }

    void start_app(const std::vector<std::string>& extra = {}) {
        std::vector<std::string> argv{PROGRAM.string()};
        argv.insert(argv.end(), extra.begin(), extra.end());
        app = shared_wine()->start(argv, {{"BA_HOME", WineSession::windows_path(dir / "data")}},
                                   (dir / "stderr.txt").string());
        ASSERT_TRUE(app.running());
    }

    std::string visible_panel() {
        return first_line(x().run({"xdotool", "search", "--onlyvisible", "--name", "^Brivatag$"}));
    }
    bool panel_visible() { return !visible_panel().empty(); }

    WindowGeometry panel_geometry() { return window_geometry(x(), panel_window); }
    bool at_rest() { return panel_geometry().x == REST_X; }

    void scan(const std::string& code, int delay_ms = SCANNER_MS) {
        x().run({"xdotool", "type", "--delay", std::to_string(delay_ms), code});
        x().run({"xdotool", "key", "Return"});
    }

    // A scanner in Alt+keypad mode: for each character Alt held, its code on the keypad (with
    // NumLock off, as Xvfb starts: the keypad's own Insert, End, arrows...), Alt released. The
    // ANSI form (a leading 0) and the OEM form alternate.
    void scan_alt_keypad(const std::string& code) {
        static const char* const KEYPAD[] = {"KP_Insert", "KP_End",   "KP_Down",  "KP_Next",
                                             "KP_Left",   "KP_Begin", "KP_Right", "KP_Home",
                                             "KP_Up",     "KP_Prior"};
        std::vector<std::string> argv{"xdotool"};
        for (std::size_t i = 0; i < code.size(); ++i) {
            const std::string digits =
                (i % 2 == 0 ? "0" : "") + std::to_string(static_cast<unsigned char>(code[i]));
            argv.insert(argv.end(), {"keydown", "Alt_L", "key", "--delay", "4"});
            for (char d : digits) argv.emplace_back(KEYPAD[d - '0']);
            argv.insert(argv.end(), {"keyup", "Alt_L"});
        }
        argv.insert(argv.end(), {"key", "Return"});
        x().run(argv);
    }

    // The hook is installed once the program has loaded its list and made its window: scan
    // until the card proves that it hears the keyboard. A scan under way while the hook came up
    // is heard in part: in diagnostic mode that shows the diagnostic card of a shorter code, which
    // has no add button; it is clicked away and the scan made again.
    void scan_until_shown(bool diag = false) {
        ASSERT_TRUE(wait_until(
            [&] {
                scan(CODE);
                if (!wait_until([&] { return panel_visible(); }, std::chrono::seconds(3)))
                    return false;
                panel_window = visible_panel();
                int bx = 0, by = 0;
                if (!diag || wait_until([&] { return at_rest() && find_add_button(bx, by); },
                                        std::chrono::seconds(5)))
                    return true;
                click_header();
                wait_until([&] { return !panel_visible(); }, std::chrono::seconds(5));
                return false;
            },
            std::chrono::seconds(120)))
            << "no card; the program's error output: "
            << read_file(dir / "stderr.txt").value_or("");
    }

    // The logo header, at the top of the card: a click there hides the panel and adds nothing.
    void click_header() {
        x().run({"xdotool", "mousemove", std::to_string(REST_X + 47), std::to_string(REST_Y + 38),
                 "click", "1"});
    }

    bool find_add_button(int& bx, int& by) {
        return brivatag::find_add_button(x(), dir / "shot.ppm", panel_geometry(), bx, by);
    }

    std::vector<std::string> pos_lines() {
        return lines_of(read_file(dir / "pos.txt").value_or(""));
    }

    std::filesystem::path dir;
    ChildProcess pos, other, app;
    std::string pos_window, other_window, panel_window;
    static inline int counter = 0;
};

}  // namespace brivatag
