#pragma once
// The real program under a private X server, as a cashier meets it: an xterm running
// `cat > file` is the POS and has the focus, xdotool is the scanner.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/panel_probe.h"
#include "tests/support/x_session.h"

namespace brivatag {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

inline const std::string PROGRAM = BRIVATAG_BINARY_DIR "/app/brivatag";
inline const std::string CODE = "7891234567895";  // catalogued, with a companion
inline const std::string COMPANION = "789100";

class EndToEnd : public ::testing::TestWithParam<WindowManager> {
  protected:
    void SetUp() override { start_session(1920); }
    bool managed() const { return GetParam() != WindowManager::none; }
    void start_session(int width) {
        x = std::make_unique<XSession>(GetParam(), width, 1080);
        ASSERT_TRUE(x->ok()) << "Xvfb did not start";
        dir = fresh_program_folder("brivatag-e2e-", counter++);
    }
    void TearDown() override {
        app.stop();
        pos.stop();
        x.reset();
        fs::remove_all(dir);
    }

    void write_list(bool diag, double seconds = 3, const std::string& companion = COMPANION) {
        std::ostringstream s;
        s << R"({"diagnostico": )" << (diag ? "true" : "false") << R"(, "segundos_popup": )"
          << seconds << R"(, "produtos": [{"codbarras": ")" << CODE
          << R"(", "nome": "Cafe Torrado 500g", "preco": "R$ 4,99", "mensagem": "Leve o filtro",)"
          << R"( "codadd": ")" << companion << R"("}]})";
        write_file(dir / "data" / "lista.json", s.str());
    }

    // The POS: an xterm whose typed lines land in pos.txt; it gets the focus. `options` go to
    // xterm.
    void start_pos(const std::vector<std::string>& options = {}) {
        std::vector<std::string> argv{"xterm", "-geometry", "80x20+20+20"};
        argv.insert(argv.end(), options.begin(), options.end());
        argv.insert(argv.end(), {"-e", "sh", "-c", "cat > '" + (dir / "pos.txt").string() + "'"});
        pos = x->spawn(argv);
        ASSERT_TRUE(wait_until([&] { return fs::exists(dir / "pos.txt"); }, 20s));
        // --all: xdotool joins the conditions with "or" by default, which matches any xterm.
        pos_window = chomp(x->run({"xdotool", "search", "--sync", "--all", "--pid",
                                   std::to_string(pos.pid()), "--class", "xterm"}));
        pos_window = pos_window.substr(0, pos_window.find('\n'));
        ASSERT_FALSE(pos_window.empty());
        ASSERT_TRUE(give_focus(pos_window));
    }

    // Asked again until it holds: the window may not be mapped or managed yet.
    bool give_focus(const std::string& window) {
        return wait_until(
            [&] {
                x->run({"xdotool", managed() ? "windowactivate" : "windowfocus", window});
                return wait_until([&] { return focused() == window; }, 500ms);
            },
            20s);
    }

    std::string focused() {
        return chomp(x->run({"xdotool", managed() ? "getactivewindow" : "getwindowfocus"}));
    }

    void start_app(std::vector<std::string> extra = {}) {
        std::vector<std::string> argv{PROGRAM};
        argv.insert(argv.end(), extra.begin(), extra.end());
        app = x->spawn(argv, {{"BA_HOME", (dir / "data").string()}}, "",
                       (dir / "stderr.txt").string());
        // The panel's native window only comes to exist at its first show.
        ASSERT_TRUE(app.running());
    }

    std::string visible_panel() {
        std::string ids =
            chomp(x->run({"xdotool", "search", "--onlyvisible", "--name", "^Brivatag$"}));
        return ids.substr(0, ids.find('\n'));
    }

    bool panel_visible() { return !visible_panel().empty(); }

    WindowGeometry panel_geometry() { return window_geometry(*x, panel_window); }

    void scan(const std::string& code, int delay_ms = 10) {
        x->run({"xdotool", "type", "--delay", std::to_string(delay_ms), code});
        x->run({"xdotool", "key", "Return"});
    }

    // The hook is installed just after the window exists; scan until a card proves it is on.
    void scan_until_shown() {
        ASSERT_TRUE(wait_until(
            [&] {
                scan(CODE);
                return wait_until([&] { return panel_visible(); }, 2s);
            },
            40s))
            << read_file(dir / "stderr.txt").value_or("");
        panel_window = visible_panel();
    }

    std::unique_ptr<XSession> x;
    fs::path dir;
    ChildProcess pos, app;
    std::string pos_window, panel_window;
    static inline int counter = 0;
};

// The test names of the window managers.
inline std::string wm_name(const ::testing::TestParamInfo<WindowManager>& info) {
    switch (info.param) {
        case WindowManager::openbox:
            return "openbox";
        case WindowManager::icewm:
            return "icewm";
        default:
            return "bare";
    }
}

}  // namespace brivatag
