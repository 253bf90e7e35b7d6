// Latency of the real program under a private Xvfb, watched from outside on a connection of our
// own: from the Enter of a scan (sent with XTest) to the panel's MapNotify and to its resting
// place, and from a click on the add button to the Enter arriving in the POS window (an xterm
// running `cat > file`). Goals: Enter -> mapped median at most one tick (60 ms) + 10 ms;
// click -> Enter against the 0.15 s focus pause, the only deliberate wait.
//
// With `photos`, the card of a product with a 48-megapixel camera JPEG in fotos/ against the same
// card without a photo, scans alternating, once the program has gone idle after start-up (its
// photos prepared); and the program's idle memory with those photos against the same list with
// fotos/ empty. The photos are made at run time (4 different ones, linked under every name).
//
// Usage: bench_ui_latency [scans=50] [clicks=30] [bare|openbox|both=both]
//        bench_ui_latency photos [photos=300] [scans=30]
// BRIVATAG_PROGRAM names another build of the program to time.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/camera_photos.h"
#include "bench/x_input.h"
#include "tests/support/x_session.h"

namespace {

using namespace brivatag;
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using clk = std::chrono::steady_clock;

std::string program() {
    const char* p = std::getenv("BRIVATAG_PROGRAM");
    return p && *p ? p : BRIVATAG_BINARY_DIR "/app/brivatag";
}
const std::string CODE = "7891234567895";
const std::string COMPANION = "789100";
// The codes of the photo benchmark's products: 13 digits, none of them CODE.
std::string photo_code(int i) {
    return "2000000" + std::to_string(100000 + i);
}
// 1920 x 1080: the panel rests at x 1513, y 162 and is 384 x 756.
constexpr int REST_X = 1513, REST_Y = 162, PANEL_W = 384, PANEL_H = 756;
constexpr unsigned long RED = 0xec3013;

void write_file(const fs::path& p, const std::string& s) {
    std::ofstream f(p, std::ios::binary);
    f << s;
}

std::string read_file(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

std::string first_line(std::string s) {
    s = s.substr(0, s.find('\n'));
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

long size_of(const fs::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

double ms_between(clk::time_point a, clk::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

std::string loadavg() {
    return first_line(read_file("/proc/loadavg"));
}

struct Series {
    std::vector<double> ms;
    int misses = 0;
};

struct Results {
    Series mapped, resting, click;
};

// One program run on one X server, with the POS xterm beside it.
class Bench {
  public:
    Bench(bool wm, fs::path dir) : wm_(wm), dir_(std::move(dir)), x_(wm) {}
    ~Bench() {
        if (d_) XCloseDisplay(d_);
        app_.stop();
        pos_.stop();
    }

    bool start() {
        if (!x_.ok()) return fail("Xvfb did not start");
        d_ = XOpenDisplay(x_.display().c_str());
        if (!d_) return fail("no X connection");
        int ev, err, maj, min;
        if (!XTestQueryExtension(d_, &ev, &err, &maj, &min)) return fail("no XTest");

        pos_ = x_.spawn({"xterm", "-geometry", "80x20+20+20", "-e", "sh", "-c",
                         "cat > '" + pos_file().string() + "'"});
        if (!wait_until([&] { return fs::exists(pos_file()); }, 20s)) return fail("no POS");
        pos_window_ =
            std::strtoul(first_line(x_.run({"xdotool", "search", "--sync", "--pid",
                                            std::to_string(pos_.pid()), "--class", "xterm"}))
                             .c_str(),
                         nullptr, 10);
        if (!pos_window_ || !focus_pos()) return fail("the POS did not get the focus");

        app_ = x_.spawn({program()}, {{"BA_HOME", (dir_ / "data").string()}}, "",
                        (dir_ / "stderr.txt").string());
        // The panel's native window only comes to exist at its first show, and the hook is
        // installed just after: scan until a card shows.
        bool shown = wait_until(
            [&] {
                scan();
                return wait_until([&] { return (panel_ = visible_panel()) != 0; }, 2s);
            },
            40s);
        if (!shown) return fail("no card came: " + read_file(dir_ / "stderr.txt"));
        XSelectInput(d_, panel_, StructureNotifyMask);
        XSync(d_, False);
        if (!wait_until([&] { return at_rest(); }, 5s))
            return fail("the card did not come to rest");
        // Polled: the card may still be painting when the panel comes to rest.
        if (!wait_until([&] { return find_add_button(); }, 10s))
            return fail("no add button on screen");
        click(REST_X + 47, REST_Y + 38);  // the logo header: hides the card, adds nothing
        if (!wait_until([&] { return !mapped(); }, 5s)) return fail("the card did not hide");
        return true;
    }

    pid_t app_pid() const { return app_.pid(); }

    // Scan, mapped, resting, then hidden by a click on the header; `n` rounds.
    void scans(int n, Results& r, const std::string& code = CODE) {
        for (int i = 0; i < n; ++i) {
            pause_before_scan();
            drain();
            const auto t0 = scan(code);
            auto m = wait_event(MapNotify, 3s);
            if (!m) {
                ++r.mapped.misses;
                continue;
            }
            r.mapped.ms.push_back(ms_between(t0, *m));
            if (auto rest = wait_rest(3s))
                r.resting.ms.push_back(ms_between(t0, *rest));
            else
                ++r.resting.misses;
            click(REST_X + 47, REST_Y + 38);
            wait_event(UnmapNotify, 3s);
        }
    }

    // Scan, resting, then a click on the add button until the companion's line is in the file.
    void clicks(int n, Results& r) {
        for (int i = 0; i < n; ++i) {
            // The injection guard outlasts the typing by 0.3 s.
            std::this_thread::sleep_for(400ms);
            pause_before_scan();
            drain();
            scan();
            if (!wait_event(MapNotify, 3s) || !wait_rest(3s)) {
                ++r.click.misses;
                continue;
            }
            const long before = size_of(pos_file());
            const long want = before + static_cast<long>(COMPANION.size()) + 1;
            XTestFakeMotionEvent(d_, -1, button_x_, button_y_, 0);
            XSync(d_, False);
            const auto t0 = clk::now();
            XTestFakeButtonEvent(d_, 1, True, 0);
            XTestFakeButtonEvent(d_, 1, False, 0);
            XFlush(d_);
            std::optional<clk::time_point> got;
            const auto deadline = t0 + 5s;
            while (clk::now() < deadline) {
                if (size_of(pos_file()) >= want) {
                    got = clk::now();
                    break;
                }
                std::this_thread::sleep_for(500us);
            }
            const std::string s = read_file(pos_file());
            if (!got || s.size() < COMPANION.size() + 1 ||
                s.compare(s.size() - COMPANION.size() - 1, std::string::npos, COMPANION + "\n")) {
                ++r.click.misses;
                continue;
            }
            r.click.ms.push_back(ms_between(t0, *got));
        }
    }

  private:
    fs::path pos_file() const { return dir_ / "pos.txt"; }

    bool fail(const std::string& why) {
        std::fprintf(stderr, "%s: %s\n", wm_ ? "openbox" : "bare", why.c_str());
        return false;
    }

    bool focused_pos() {
        Window w;
        int revert;
        XGetInputFocus(d_, &w, &revert);
        return w == pos_window_;
    }

    bool focus_pos() {
        return wait_until(
            [&] {
                x_.run({"xdotool", wm_ ? "windowactivate" : "windowfocus",
                        std::to_string(pos_window_)});
                return wait_until([&] { return focused_pos(); }, 500ms);
            },
            20s);
    }

    Window visible_panel() {
        return std::strtoul(
            first_line(x_.run({"xdotool", "search", "--onlyvisible", "--name", "^Brivatag$"}))
                .c_str(),
            nullptr, 10);
    }

    bool mapped() {
        XWindowAttributes a;
        return XGetWindowAttributes(d_, panel_, &a) && a.map_state != IsUnmapped;
    }

    bool at_rest() {
        Window child;
        int rx = 0, ry = 0;
        XTranslateCoordinates(d_, panel_, DefaultRootWindow(d_), 0, 0, &rx, &ry, &child);
        return mapped() && rx == REST_X && ry == REST_Y;
    }

    // A random wait so that the Enter falls at any phase of the 60 ms tick; the POS keeps the
    // focus (the panel never takes it), asked again only if it was lost.
    void pause_before_scan() {
        std::uniform_int_distribution<int> gap(150, 400);
        std::this_thread::sleep_for(std::chrono::milliseconds(gap(rng_)));
        if (!focused_pos()) focus_pos();
    }

    // The code's digits 3 ms apart, then Enter; returns the time of the Enter press.
    clk::time_point scan(const std::string& code = CODE) {
        return bench::scan_digits(d_, code, 3ms);
    }

    void click(int x, int y) { bench::click(d_, x, y); }

    void drain() { bench::drain(d_); }

    template <class Accept>
    std::optional<clk::time_point> next_event(clk::duration limit, Accept accept) {
        return bench::next_event(d_, panel_, limit, accept);
    }

    std::optional<clk::time_point> wait_event(int type, clk::duration limit) {
        return next_event(limit, [type](const XEvent& e) { return e.type == type; });
    }

    // Without a window manager the real ConfigureNotify carries screen coordinates; with one,
    // the manager's synthetic notice does.
    std::optional<clk::time_point> wait_rest(clk::duration limit) {
        return next_event(limit, [](const XEvent& e) {
            return e.type == ConfigureNotify && e.xconfigure.x == REST_X &&
                   e.xconfigure.y == REST_Y;
        });
    }

    // The add button: the card's only red band taller than 30 px (the tag band above it is
    // about 20 px), sampled at the column's edges where no text lies.
    bool find_add_button() {
        XImage* img = XGetImage(d_, DefaultRootWindow(d_), REST_X, REST_Y, PANEL_W, PANEL_H,
                                AllPlanes, ZPixmap);
        if (!img) return false;
        const int left = 8 + 16, right = PANEL_W - 6 - 16;  // the card's column
        auto red_row = [&](int yy) {
            for (int dx = 1; dx <= 8; ++dx)
                if ((XGetPixel(img, left + dx, yy) & 0xffffff) != RED ||
                    (XGetPixel(img, right - dx, yy) & 0xffffff) != RED)
                    return false;
            return true;
        };
        bool found = false;
        for (int yy = 0, run = 0; yy < PANEL_H && !found; ++yy) {
            run = red_row(yy) ? run + 1 : 0;
            if (run == 30) {
                button_x_ = REST_X + (left + right) / 2;
                button_y_ = REST_Y + yy - 15;
                found = true;
            }
        }
        XDestroyImage(img);
        return found;
    }

    bool wm_;
    fs::path dir_;
    XSession x_;
    Display* d_ = nullptr;
    ChildProcess pos_, app_;
    Window pos_window_ = 0, panel_ = 0;
    int button_x_ = 0, button_y_ = 0;
    std::mt19937 rng_{12345};
};

void print_row(const char* setting, const char* what, Series s) {
    if (s.ms.empty()) {
        std::printf("%-8s %-26s %4d %5d %8s\n", setting, what, 0, s.misses, "-");
        return;
    }
    std::sort(s.ms.begin(), s.ms.end());
    const std::size_t n = s.ms.size();
    // Nearest rank.
    const std::size_t p95 = std::min(n - 1, static_cast<std::size_t>((n * 95 + 99) / 100) - 1);
    const double median = n % 2 ? s.ms[n / 2] : (s.ms[n / 2 - 1] + s.ms[n / 2]) / 2;
    std::printf("%-8s %-26s %4zu %5d %8.1f %8.1f %8.1f %8.1f\n", setting, what, n, s.misses, median,
                s.ms[p95], s.ms.front(), s.ms.back());
}

// The list of the photo benchmark: CODE without a photo, then `n` products with a camera photo
// each, all with the same name, price, message and add button.
std::string photo_list(int n) {
    const auto product = [](const std::string& code, const std::string& foto) {
        return R"({"codbarras": ")" + code +
               R"(", "nome": "Cafe Torrado 500g", "preco": "R$ 4,99", "mensagem": "Leve o )"
               R"(filtro", "codadd": ")" +
               COMPANION + "\"" + (foto.empty() ? "" : R"(, "foto": ")" + foto + "\"") + "}";
    };
    std::string s = R"({"segundos_popup": 30, "produtos": [)" + product(CODE, "");
    for (int i = 0; i < n; ++i)
        s += ", " + product(photo_code(i), "camera" + std::to_string(i) + ".jpg");
    return s + "]}";
}

// Waits until the program spends (almost) no processor time for 3 s: start-up and the photos'
// preparation are over. The seconds it took; -1 when it never went idle within 20 minutes.
double wait_idle(pid_t pid) {
    const auto t0 = clk::now();
    long before = bench::cpu_ticks(pid);
    int quiet = 0;
    while (clk::now() - t0 < 20min) {
        std::this_thread::sleep_for(500ms);
        const long now = bench::cpu_ticks(pid);
        if (now < 0) return -1;
        quiet = now - before <= 2 ? quiet + 1 : 0;  // the tick's own few ticks a second
        before = now;
        if (quiet == 6) return ms_between(t0, clk::now()) / 1000.0 - 3.0;
    }
    return -1;
}

int photo_bench(int n_photos, int n_scans) {
    const fs::path dir =
        fs::temp_directory_path() / ("brivatag-bench-photos-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "data" / "fotos");
    write_file(dir / "data" / "config_url.txt", "http://127.0.0.1:9\n");
    write_file(dir / "data" / "lista.json", photo_list(n_photos));
    constexpr int DIFFERENT = 4;
    long bytes = 0;
    for (int i = 0; i < std::min(n_photos, DIFFERENT); ++i) {
        const fs::path p = dir / ("camera" + std::to_string(i) + ".jpg");
        if (!bench::write_camera_photo(p.string(), 8000, 6000, static_cast<std::uint32_t>(i))) {
            std::fprintf(stderr, "could not write %s\n", p.c_str());
            return 1;
        }
        bytes += size_of(p);
    }
    for (int i = 0; i < n_photos; ++i)
        fs::create_hard_link(dir / ("camera" + std::to_string(i % DIFFERENT) + ".jpg"),
                             dir / "data" / "fotos" / ("camera" + std::to_string(i) + ".jpg"));
    std::printf("%d products with a 48-megapixel camera JPEG (%d different, %.1f MB each)\n",
                n_photos, std::min(n_photos, DIFFERENT),
                bytes / 1e6 / std::max(1, std::min(n_photos, DIFFERENT)));
    std::printf("load average before: %s\n", loadavg().c_str());

    Results without, with;
    double idle_after = -1;
    long rss_with = -1, rss_without = -1;
    {
        Bench b(false, dir);
        if (!b.start()) return 1;
        idle_after = wait_idle(b.app_pid());
        rss_with = bench::rss_kb(b.app_pid());
        for (int i = 0; i < n_scans; ++i) {
            b.scans(1, without, CODE);
            b.scans(1, with, photo_code(i % std::max(1, n_photos)));
        }
    }
    // The same list, its photos gone: what the program holds without them.
    fs::rename(dir / "data" / "fotos", dir / "fotos-away");
    fs::create_directories(dir / "data" / "fotos");
    {
        Bench b(false, dir);
        if (!b.start()) return 1;
        wait_idle(b.app_pid());
        rss_without = bench::rss_kb(b.app_pid());
    }
    fs::remove_all(dir);
    std::printf("load average after:  %s\n\n", loadavg().c_str());
    std::printf("%-8s %-26s %4s %5s %8s %8s %8s %8s   (ms)\n", "setting", "interval", "n", "miss",
                "median", "p95", "min", "max");
    print_row("bare", "Enter -> mapped, no photo", without.mapped);
    print_row("bare", "Enter -> mapped, camera", with.mapped);
    std::printf("\nidle after start-up: %.1f s (the preparation, if any, is over)\n", idle_after);
    std::printf(
        "idle memory: %.1f MB with the photos, %.1f MB with fotos/ empty: %.1f MB for "
        "%d camera photos\n",
        rss_with / 1024.0, rss_without / 1024.0, (rss_with - rss_without) / 1024.0, n_photos);
    std::printf("\ngoal: the camera card's median within 10 ms of the plain one's\n");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "photos")
        return photo_bench(argc > 2 ? std::atoi(argv[2]) : 300, argc > 3 ? std::atoi(argv[3]) : 30);
    const int n_scans = argc > 1 ? std::atoi(argv[1]) : 50;
    const int n_clicks = argc > 2 ? std::atoi(argv[2]) : 30;
    const std::string which = argc > 3 ? argv[3] : "both";
    std::vector<bool> settings;
    if (which != "openbox") settings.push_back(false);
    if (which != "bare") settings.push_back(true);

    const fs::path dir =
        fs::temp_directory_path() / ("brivatag-bench-ui-" + std::to_string(::getpid()));
    std::printf("load average before: %s\n", loadavg().c_str());
    std::vector<std::pair<bool, Results>> all;
    for (bool wm : settings) {
        fs::remove_all(dir);
        fs::create_directories(dir / "data");
        // A refused connection: the cloud step fails at once and lista.json is used.
        write_file(dir / "data" / "config_url.txt", "http://127.0.0.1:9\n");
        write_file(dir / "data" / "lista.json",
                   R"({"segundos_popup": 30, "produtos": [{"codbarras": ")" + CODE +
                       R"(", "nome": "Cafe Torrado 500g", "preco": "R$ 4,99", )"
                       R"("mensagem": "Leve o filtro", "codadd": ")" +
                       COMPANION + R"("}]})");
        Results r;
        {
            Bench b(wm, dir);
            if (b.start()) {
                b.scans(n_scans, r);
                b.clicks(n_clicks, r);
            }
        }
        all.emplace_back(wm, std::move(r));
    }
    fs::remove_all(dir);
    std::printf("load average after:  %s\n\n", loadavg().c_str());

    std::printf("%-8s %-26s %4s %5s %8s %8s %8s %8s   (ms)\n", "setting", "interval", "n", "miss",
                "median", "p95", "min", "max");
    for (auto& [wm, r] : all) {
        const char* s = wm ? "openbox" : "bare";
        print_row(s, "Enter -> panel mapped", r.mapped);
        print_row(s, "Enter -> at resting place", r.resting);
        print_row(s, "click -> Enter in the POS", r.click);
    }
    std::printf(
        "\ngoals: Enter -> mapped median <= 70 ms (one 60 ms tick + 10 ms); "
        "click -> Enter against the 150 ms focus pause\n");
    return 0;
}
