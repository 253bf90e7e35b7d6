// Cost of the scan detector's key callback in steady state: nanoseconds per event and heap
// allocations per event. Goal: at most 100 ns and no allocation per character.
//
// Usage: bench_on_key [rounds=15]

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "app/scan_detector.h"

namespace {
std::atomic<long> g_allocs{0};
}

void* operator new(std::size_t n) {
    g_allocs.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

int main(int argc, char** argv) {
    using namespace brivatag;
    using clk = std::chrono::steady_clock;
    std::atomic<double> guard{0.0};
    double now = 1.0;
    ScanDetector det([&] { return now; }, guard);

    // Human-speed characters (no code is ever queued), with releases in between: the common
    // case of a cashier typing, which is what every key of the system costs.
    // What each press types; a modifier types nothing, a release neither.
    const char* keys[] = {"1", "a", "", "Z", "9", "\xC3\xA7"};
    constexpr int EVENTS = 200000;
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    std::vector<double> ns_per_event;
    long allocs_chars = 0;
    for (int r = 0; r < rounds; ++r) {
        long a0 = g_allocs.load();
        auto t0 = clk::now();
        for (int i = 0; i < EVENTS; ++i) {
            now += 0.2;
            det.on_key({KeyAction::Press, false, keys[i % 6]});
            det.on_key({KeyAction::Release, false, {}});
        }
        auto t1 = clk::now();
        allocs_chars += g_allocs.load() - a0;
        ns_per_event.push_back(std::chrono::duration<double, std::nano>(t1 - t0).count() /
                               (2.0 * EVENTS));
    }
    std::sort(ns_per_event.begin(), ns_per_event.end());

    // A scanner burst: 13 digits 15 ms apart and Enter; the Enter queues one code (one string).
    long a0 = g_allocs.load();
    auto t0 = clk::now();
    constexpr int SCANS = 20000;
    std::string code;
    for (int s = 0; s < SCANS; ++s) {
        for (int i = 0; i < 13; ++i) {
            now += 0.015;
            det.on_key({KeyAction::Press, false, "7"});
        }
        det.on_key({KeyAction::Press, true, {}});
        now += 1.0;
        while (det.next_code(code)) {
        }
    }
    auto t1 = clk::now();
    long scan_allocs = g_allocs.load() - a0;
    double scan_ns = std::chrono::duration<double, std::nano>(t1 - t0).count() / (14.0 * SCANS);

    std::printf("on_key, typing (press+release), median of %d rounds: %.1f ns/event\n", rounds,
                ns_per_event[rounds / 2]);
    std::printf("on_key, typing: %.4f heap allocations per event\n",
                double(allocs_chars) / (2.0 * EVENTS * rounds));
    std::printf(
        "on_key, scanner bursts incl. queueing and draining: %.1f ns/event, "
        "%.2f allocations per code (queue storage; short codes need none of their own)\n",
        scan_ns, double(scan_allocs) / SCANS);
    return 0;
}
