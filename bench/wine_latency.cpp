// The Windows program under wine, timed from outside: from `wine brivatag.exe` to its keyboard hook
// being installed (wine's own trace of the hook calls, read as it is written), and from the Enter
// of a scan (sent with XTest into the tests' Windows POS) to the panel's MapNotify, on a
// connection of our own to the private X server.
//
// Usage: bench_wine_latency [scans=30] [starts=5]
// BRIVATAG_WINDOWS_DIST and BRIVATAG_TEST_POS name the program and the POS, as for the
// end-to-end tests under wine.

#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/x_input.h"
#include "tests/e2e_win/wine_session.h"
#include "tests/support/files.h"

namespace {

using namespace brivatag;
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using bench::clk;

const fs::path PROGRAM = windows_dist() / "brivatag" / "brivatag.exe";
const fs::path POS_PROGRAM = test_pos();
const std::string CODE = "7891234567895";
// 1920 x 1080: the panel rests at x 1513, y 162; its logo header hides it on a click.
constexpr int HEADER_X = 1513 + 47, HEADER_Y = 162 + 38;

double ms_between(clk::time_point a, clk::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

void print_row(const char* what, std::vector<double> ms, int misses) {
    if (ms.empty()) {
        std::printf("%-28s %4d %5d\n", what, 0, misses);
        return;
    }
    std::sort(ms.begin(), ms.end());
    const std::size_t n = ms.size();
    const std::size_t p95 = std::min(n - 1, (n * 95 + 99) / 100 - 1);  // nearest rank
    const double median = n % 2 ? ms[n / 2] : (ms[n / 2 - 1] + ms[n / 2]) / 2;
    std::printf("%-28s %4zu %5d %8.1f %8.1f %8.1f %8.1f\n", what, n, misses, median, ms[p95],
                ms.front(), ms.back());
}

class Bench {
  public:
    explicit Bench(fs::path dir) : dir_(std::move(dir)) {}
    ~Bench() {
        if (d_) XCloseDisplay(d_);
    }

    bool ok() {
        if (!wine_.ok()) return fail(wine_.error());
        d_ = XOpenDisplay(wine_.x().display().c_str());
        return d_ || fail("no X connection");
    }

    // Starts the program with wine's trace of hook calls on; the time until it has installed its
    // low-level keyboard hook, or nothing.
    std::optional<double> time_to_hook() {
        const fs::path trace = dir_ / "trace.txt";
        const auto t0 = clk::now();
        ChildProcess app = wine_.start({PROGRAM.string()}, env("+hook"), trace.string());
        std::optional<double> ms;
        wait_until(
            [&] {
                if (read_file(trace).value_or("").find("WH_KEYBOARD_LL") == std::string::npos)
                    return false;
                ms = ms_between(t0, clk::now());
                return true;
            },
            120s);
        return ms;
    }

    // Scans with the program running; each card is clicked away before the next scan.
    void scans(int n, std::vector<double>& mapped, int& misses) {
        ChildProcess pos =
            wine_.start({POS_PROGRAM.string(), WineSession::windows_path(dir_ / "pos.txt"),
                         "Brivatag test POS"});
        if (!wait_until([&] { return fs::exists(dir_ / "pos.txt"); }, 60s)) {
            fail("no POS");
            return;
        }
        if (!focus_pos()) {
            fail("the POS did not get the focus");
            return;
        }
        ChildProcess app = wine_.start({PROGRAM.string()}, env("-all"));
        Window panel = 0;
        // The first card proves the hook; its window is the one watched from then on.
        const bool shown = wait_until(
            [&] {
                scan();
                return wait_until([&] { return (panel = visible_panel()) != 0; }, 3s);
            },
            120s);
        if (!shown) {
            fail("no card came");
            return;
        }
        XSelectInput(d_, panel, StructureNotifyMask);
        click_header();
        next_event(panel, UnmapNotify, 5s);
        for (int i = 0; i < n; ++i) {
            // A random wait, so that the Enter falls at any phase of the program's 60-ms tick.
            std::this_thread::sleep_for(std::chrono::milliseconds(gap_(rng_)));
            if (active_window() != pos_window_) focus_pos();
            bench::drain(d_);
            const auto t0 = scan();
            const auto m = next_event(panel, MapNotify, 5s);
            if (!m) {
                ++misses;
                continue;
            }
            mapped.push_back(ms_between(t0, *m));
            std::this_thread::sleep_for(300ms);  // the slide-in
            click_header();
            next_event(panel, UnmapNotify, 5s);
        }
    }

  private:
    bool fail(const std::string& why) {
        std::fprintf(stderr, "bench_wine_latency: %s\n", why.c_str());
        return false;
    }

    std::map<std::string, std::string> env(const std::string& debug) const {
        return {{"BA_HOME", WineSession::windows_path(dir_ / "data")}, {"WINEDEBUG", debug}};
    }

    std::string active_window() {
        const std::string id = wine_.x().run({"xdotool", "getactivewindow"});
        return id.substr(0, id.find('\n'));
    }

    // The keyboard hook hears only keys that go to wine's windows: the POS must have the focus.
    bool focus_pos() {
        const std::string name = "^Brivatag test POS$";
        return wait_until(
            [&] {
                const std::string id =
                    wine_.x().run({"xdotool", "search", "--onlyvisible", "--name", name});
                pos_window_ = id.substr(0, id.find('\n'));
                if (pos_window_.empty()) return false;
                wine_.x().run({"xdotool", "windowactivate", pos_window_});
                return wait_until([&] { return active_window() == pos_window_; }, 500ms);
            },
            30s);
    }

    Window visible_panel() {
        const std::string ids =
            wine_.x().run({"xdotool", "search", "--onlyvisible", "--name", "^Brivatag$"});
        return std::strtoul(ids.substr(0, ids.find('\n')).c_str(), nullptr, 10);
    }

    // The digits 12 ms apart, as a scanner types them, then Enter; the Enter's time.
    clk::time_point scan() { return bench::scan_digits(d_, CODE, 12ms); }

    void click_header() { bench::click(d_, HEADER_X, HEADER_Y); }

    std::optional<clk::time_point> next_event(Window w, int type, clk::duration limit) {
        return bench::next_event(d_, w, limit, [type](const XEvent& e) { return e.type == type; });
    }

    fs::path dir_;
    WineSession wine_;
    Display* d_ = nullptr;
    std::string pos_window_;
    std::mt19937 rng_{12345};
    std::uniform_int_distribution<int> gap_{150, 400};
};

}  // namespace

int main(int argc, char** argv) {
    const int n_scans = argc > 1 ? std::atoi(argv[1]) : 30;
    const int n_starts = argc > 2 ? std::atoi(argv[2]) : 5;
    const fs::path dir =
        fs::temp_directory_path() / ("brivatag-bench-wine-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "data");
    // A refused connection: the cloud step fails at once and lista.json is used.
    std::ofstream(dir / "data" / "config_url.txt") << "http://127.0.0.1:9\n";
    std::ofstream(dir / "data" / "lista.json")
        << R"({"segundos_popup": 30, "produtos": [{"codbarras": ")" << CODE
        << R"(", "nome": "Cafe Torrado 500g", "preco": "R$ 4,99", "codadd": "789100"}]})";

    std::vector<double> hook, mapped;
    int hook_misses = 0, map_misses = 0;
    {
        Bench b(dir);
        if (b.ok()) {
            for (int i = 0; i < n_starts; ++i) {
                if (auto ms = b.time_to_hook())
                    hook.push_back(*ms);
                else
                    ++hook_misses;
            }
            b.scans(n_scans, mapped, map_misses);
        }
    }
    fs::remove_all(dir);

    std::printf("%-28s %4s %5s %8s %8s %8s %8s   (ms)\n", "interval", "n", "miss", "median", "p95",
                "min", "max");
    print_row("wine start -> hook installed", hook, hook_misses);
    print_row("Enter -> panel mapped", mapped, map_misses);
    return hook.empty() || mapped.empty() ? 1 : 0;
}
