// Soak run of the real program under a private Xvfb: thousands of catalogued scans typed at
// scanner speed, with the tone on, while the configuration service replaces a 20 MB catalogue
// underneath again and again. The program must stay up, its memory and its threads must stop
// growing after the warm-up, and every scan must show exactly one card.
//
// One driver for the whole run: this process types every scan through XTest, each scan's keys
// paced by the X server itself (XTest's per-event delay), so the pace does not depend on when
// this process gets the processor. Cards are counted from outside: each show puts the panel back
// just beyond the right edge of the screen before it slides in, which an X client sees as one
// ConfigureNotify there.
//
// Usage: e2e_soak [scans=5000] [scans per second=25]. Prints its figures; exits 1 on a failure.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/cloud/cloud_support.h"
#include "tests/support/x_session.h"

// After the rest: Xlib's macros (None, Bool) break other headers.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

using namespace brivatag;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const std::string PROGRAM = BRIVATAG_BINARY_DIR "/app/brivatag";
constexpr int SCREEN_W = 1920, SCREEN_H = 1080;
constexpr int PANEL_W = 384, PANEL_H = 756;  // the panel on a 1920 x 1080 screen
constexpr int SCANNED = 40;                  // distinct codes that the driver scans
constexpr std::size_t DOCUMENT_BYTES = 20u << 20;

std::string scanned_code(int i) {
    return "78900" + std::to_string(10000000 + i);  // 13 digits
}

// A catalogue of about 20 MB: the scanned codes and enough other products to fill it. Each
// version renames every product, so each sync really replaces the catalogue.
std::string document(int version) {
    std::string s;
    s.reserve(DOCUMENT_BYTES + 4096);
    s += R"({"diagnostico": false, "som": true, "segundos_popup": 120, "produtos": [)";
    auto product = [&](const std::string& code, int i) {
        s += R"({"codbarras": ")" + code + R"(", "nome": "Produto )" + std::to_string(i) +
             " versao " + std::to_string(version) +
             R"(", "preco": "R$ 4,99", "mensagem": "Leve junto o complemento da versao )" +
             std::to_string(version) + R"(", "codadd": "7891000055120"},)";
    };
    for (int i = 0; i < SCANNED; ++i) product(scanned_code(i), i);
    for (int i = 0; s.size() < DOCUMENT_BYTES; ++i)
        product("1" + std::to_string(100000000000 + i), SCANNED + i);
    s.pop_back();  // the last comma
    s += "]}";
    return s;
}

Route serving(const std::string& body) {
    Route r;
    r.body = body;
    return r;
}

struct Sample {
    double t;
    long scans;
    long cards;
    long rss_kb;
    long threads;
    std::size_t requests;
};

// VmRSS (kB) and Threads of a process, from /proc; -1 when it is gone.
std::pair<long, long> rss_and_threads(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/status");
    long rss = -1, threads = -1;
    std::string line;
    while (std::getline(f, line)) {
        if (line.rfind("VmRSS:", 0) == 0) rss = std::atol(line.c_str() + 6);
        if (line.rfind("Threads:", 0) == 0) threads = std::atol(line.c_str() + 8);
    }
    return {rss, threads};
}

// Counts the cards: the panel's window placed at the right edge of the screen.
class CardCounter {
  public:
    explicit CardCounter(const std::string& display) : dpy_(XOpenDisplay(display.c_str())) {
        if (!dpy_) return;
        XSelectInput(dpy_, DefaultRootWindow(dpy_), SubstructureNotifyMask);
        XSync(dpy_, False);
        thread_ = std::thread([this] { run(); });
    }
    ~CardCounter() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (dpy_) XCloseDisplay(dpy_);
    }
    bool ok() const { return dpy_ != nullptr; }
    long cards() const { return cards_.load(); }

  private:
    void run() {
        while (!stop_) {
            if (XPending(dpy_) == 0) {
                std::this_thread::sleep_for(2ms);
                continue;
            }
            XEvent ev;
            XNextEvent(dpy_, &ev);
            int x = -1, w = 0, h = 0;
            if (ev.type == ConfigureNotify) {
                x = ev.xconfigure.x, w = ev.xconfigure.width, h = ev.xconfigure.height;
            } else if (ev.type == CreateNotify) {
                x = ev.xcreatewindow.x, w = ev.xcreatewindow.width, h = ev.xcreatewindow.height;
            }
            if (x == SCREEN_W && w == PANEL_W && h == PANEL_H) ++cards_;
        }
    }

    Display* dpy_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<long> cards_{0};
};

// Types scans through XTest: every key of a scan is queued at once, with the server waiting
// `key_ms` before each event, so the server alone paces the keys of a scan.
class Scanner {
  public:
    explicit Scanner(const std::string& display) : dpy_(XOpenDisplay(display.c_str())) {
        if (!dpy_) return;
        for (int d = 0; d < 10; ++d) digits_[d] = XKeysymToKeycode(dpy_, XK_0 + d);
        enter_ = XKeysymToKeycode(dpy_, XK_Return);
    }
    ~Scanner() {
        if (dpy_) XCloseDisplay(dpy_);
    }
    bool ok() const { return dpy_ != nullptr; }
    void scan(const std::string& code, unsigned long key_ms = 1) {
        auto key = [&](unsigned keycode, unsigned long delay) {
            XTestFakeKeyEvent(dpy_, keycode, True, delay);
            XTestFakeKeyEvent(dpy_, keycode, False, 0);
        };
        unsigned long delay = 0;
        for (char c : code) {
            key(digits_[c - '0'], delay);
            delay = key_ms;
        }
        key(enter_, key_ms);
        XFlush(dpy_);
    }
    void sync() { XSync(dpy_, False); }

  private:
    Display* dpy_;
    unsigned digits_[10] = {};
    unsigned enter_ = 0;
};

// The fewest and the most of one field over samples [from, to); zeros for none.
struct Extent {
    long least = 0, most = 0;
};
Extent extent_of(const std::vector<Sample>& v, std::size_t from, std::size_t to,
                 long Sample::*field) {
    Extent e;
    for (std::size_t i = from; i < to && i < v.size(); ++i) {
        const long x = v[i].*field;
        e.least = i == from ? x : std::min(e.least, x);
        e.most = i == from ? x : std::max(e.most, x);
    }
    return e;
}

}  // namespace

int main(int argc, char** argv) {
    const long scans = argc > 1 ? std::atol(argv[1]) : 5000;
    const double rate = argc > 2 ? std::atof(argv[2]) : 25.0;
    std::vector<std::string> failures;
    auto check = [&](bool ok, const std::string& what) {
        if (!ok) failures.push_back(what);
        return ok;
    };

    XSession x(false, SCREEN_W, SCREEN_H);
    if (!x.ok()) {
        std::puts("soak: FAILED: Xvfb did not start");
        return 1;
    }
    ConfigServer server;
    if (!server.ok()) {
        std::puts("soak: FAILED: the configuration service did not start");
        return 1;
    }
    TempDir dir;
    const std::string data = dir / "data";
    std::filesystem::create_directories(data);
    write_file(data + "/config_url.txt", server.base() + "\n");
    int version = 0;
    server.set_routes({{"", serving(document(version))}});

    ChildProcess app = x.spawn({PROGRAM}, {{"BA_HOME", data}, {"BRIVATAG_SYNC_SECONDS", "10"}}, "",
                               dir / "stderr.txt");
    CardCounter counter(x.display());
    Scanner scanner(x.display());
    if (!counter.ok() || !scanner.ok()) {
        std::puts("soak: FAILED: no X connection for the driver");
        return 1;
    }

    // Resident memory, threads and syncs, twice a second from the program's start on.
    std::vector<Sample> samples;
    std::mutex samples_mu;
    std::atomic<bool> sampling{true};
    std::atomic<long> scans_done{0};
    std::atomic<long> base_cards{0};
    const auto start = Clock::now();
    auto seconds = [&] { return std::chrono::duration<double>(Clock::now() - start).count(); };
    std::thread sampler([&] {
        auto next_print = start;
        while (sampling) {
            auto [rss, threads] = rss_and_threads(app.pid());
            const Sample s{seconds(), scans_done.load(), counter.cards() - base_cards,
                           rss,       threads,           server.requests().size()};
            {
                std::lock_guard lk(samples_mu);
                samples.push_back(s);
            }
            if (Clock::now() >= next_print) {
                std::printf("%8.1f %8ld %8ld %9.1f %8ld %6zu\n", s.t, s.scans, s.cards,
                            s.rss_kb / 1024.0, s.threads, s.requests);
                std::fflush(stdout);
                next_print += 10s;
            }
            std::this_thread::sleep_for(500ms);
        }
    });
    struct StopSampler {
        std::atomic<bool>& flag;
        std::thread& t;
        ~StopSampler() {
            flag = false;
            if (t.joinable()) t.join();
        }
    } stop_sampler{sampling, sampler};

    std::printf(
        "soak: %ld scans at %.0f a second, tone on, a %zu-MB catalogue replaced through the "
        "service every 15 s (the program syncs every 10 s)\n",
        scans, rate, DOCUMENT_BYTES >> 20);
    std::printf("%8s %8s %8s %9s %8s %6s\n", "seconds", "scans", "cards", "RSS MB", "threads",
                "syncs");

    // Warm-up: the program fetches its catalogue, then installs the hook; scan until a card
    // shows, then let the pipeline empty.
    const auto warm_deadline = Clock::now() + 120s;
    while (counter.cards() == 0 && Clock::now() < warm_deadline && app.running()) {
        scanner.scan(scanned_code(0));
        std::this_thread::sleep_for(500ms);
    }
    if (!check(counter.cards() > 0, "no card within 120 s of the start")) {
        std::printf("soak: FAILED: %s\n%s", failures[0].c_str(),
                    read_file(dir / "stderr.txt").value_or("").c_str());
        return 1;
    }
    std::this_thread::sleep_for(2s);
    base_cards = counter.cards();

    const auto typing_start = Clock::now();
    auto next_version = typing_start + 15s;
    for (long i = 0; i < scans; ++i) {
        std::this_thread::sleep_until(typing_start + std::chrono::duration_cast<Clock::duration>(
                                                         std::chrono::duration<double>(i / rate)));
        scanner.scan(scanned_code(static_cast<int>(i % SCANNED)));
        scans_done = i + 1;
        if (Clock::now() >= next_version) {
            server.set_routes({{"", serving(document(++version))}});
            next_version += 15s;
        }
        if (!app.running()) break;
    }
    scanner.sync();
    const double typing_s = std::chrono::duration<double>(Clock::now() - typing_start).count();
    // Every card of the run comes within a tick or two of its scan.
    long last = -1;
    while (counter.cards() - base_cards != last) {
        last = counter.cards() - base_cards;
        std::this_thread::sleep_for(1500ms);
    }
    sampling = false;
    sampler.join();
    const long cards = counter.cards() - base_cards.load();

    // Each sync's interval, from one request to the service to the next: the memory that stays
    // (the least of the interval) and its peak.
    std::vector<long> settled, peaks;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (samples[i].requests == 0 || samples[i].rss_kb < 0) continue;
        if (i == 0 || samples[i].requests != samples[i - 1].requests) {
            settled.push_back(samples[i].rss_kb);
            peaks.push_back(samples[i].rss_kb);
        }
        settled.back() = std::min(settled.back(), samples[i].rss_kb);
        peaks.back() = std::max(peaks.back(), samples[i].rss_kb);
    }
    if (!settled.empty()) {  // the last interval ended with the run, perhaps mid-sync
        settled.pop_back();
        peaks.pop_back();
    }
    std::printf("RSS MB after each sync (least until the next):");
    for (long kb : settled) std::printf(" %.0f", kb / 1024.0);
    std::printf("\nRSS MB at each sync (peak until the next):");
    for (long kb : peaks) std::printf(" %.0f", kb / 1024.0);
    std::printf("\n");

    check(app.running(), "the program ended during the run");
    check(cards == scans, "scans " + std::to_string(scans) + ", cards " + std::to_string(cards));
    check(typing_s <= scans / rate + 5.0, "the driver fell behind its pace");
    const std::size_t syncs = samples.empty() ? 0 : samples.back().requests;
    check(version >= 5 && settled.size() >= 10, "too few catalogue replacements or syncs");
    auto max_in = [](const std::vector<long>& v, std::size_t from, std::size_t to) {
        return *std::max_element(v.begin() + from, v.begin() + to);
    };
    long stay_first = 0, stay_mid = 0, stay_end = 0;
    if (settled.size() >= 3) {
        // After any number of syncs, no more than one more catalogue's worth of memory stays
        // than with the first one loaded.
        // The start hands back what its own load freed, so the figure after the first sync can
        // sit below every later one; from the second on, an old and a new catalogue have been
        // through the process.
        stay_first = std::max(settled[0], settled[1]);
        const std::size_t third = settled.size() / 3;
        stay_mid = max_in(settled, third, 2 * third);
        stay_end = max_in(settled, 2 * third, settled.size());
        const long most = max_in(settled, 0, settled.size());
        check(most <= 2 * stay_first,
              "memory piles up across syncs: " + std::to_string(stay_first / 1024) +
                  " MB after the first, up to " + std::to_string(most / 1024));
        // Warm-up: the first third of the syncs. After it, what stays must not grow; some room
        // for the allocator's noise: 5 %, at least 8 MB.
        const long slack = std::max(8L * 1024, stay_mid / 20);
        check(stay_end <= stay_mid + slack,
              "memory still grows: " + std::to_string(stay_mid / 1024) +
                  " MB stays in the middle third of the syncs, " + std::to_string(stay_end / 1024) +
                  " MB in the last");
    }
    // Threads come and go all the time (each tone has one, the network its own), so one sample
    // may catch one more than any other; a thread that is never given back raises the floor, the
    // fewest threads seen in a stretch of the run.
    const std::size_t third = samples.size() / 3;
    const Extent thr_mid = extent_of(samples, third, 2 * third, &Sample::threads);
    const Extent thr_end = extent_of(samples, 2 * third, samples.size(), &Sample::threads);
    check(thr_end.least <= thr_mid.least,
          "threads still grow: at least " + std::to_string(thr_mid.least) +
              " in the middle third, " + std::to_string(thr_end.least) + " in the last");

    std::printf(
        "soak: %ld scans typed in %.1f s (%.1f a second), %ld cards; %d catalogue versions, "
        "%zu syncs; RSS that stays: %.0f MB after the first sync, at most %.0f MB in the middle "
        "third of the syncs and %.0f MB in the last; RSS peak %.0f MB; threads %ld to %ld in "
        "the middle third of the run, %ld to %ld in the last\n",
        scans, typing_s, scans / typing_s, cards, version + 1, syncs, stay_first / 1024.0,
        stay_mid / 1024.0, stay_end / 1024.0,
        extent_of(samples, 0, samples.size(), &Sample::rss_kb).most / 1024.0, thr_mid.least,
        thr_mid.most, thr_end.least, thr_end.most);
    if (!failures.empty()) {
        for (const std::string& f : failures) std::printf("soak: FAILED: %s\n", f.c_str());
        std::printf("%s", read_file(dir / "stderr.txt").value_or("").c_str());
        return 1;
    }
    std::puts("soak: passed");
    return 0;
}
