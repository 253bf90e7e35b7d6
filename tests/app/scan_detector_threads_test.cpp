// The scan detector across its two threads, as the program runs it: the hook's thread collects
// keys and queues codes ended by Enter while the GUI thread's tick keeps testing for silence and
// draining the queue. Run under ThreadSanitizer too (scripts/run-tsan.sh).

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "app/scan_detector.h"
#include "tests/support/key_events.h"

namespace brivatag {
namespace {

std::string code_number(int i) {
    std::string s = std::to_string(1000000 + i);  // seven digits
    return s;
}

TEST(ScanDetectorThreads, EveryCodeOnceAndInOrderWhileTheTickRuns) {
    constexpr int N = 3000;
    std::atomic<double> clock{1.0};  // the shared clock, moved by the typing thread
    std::atomic<double> guard{0.0};
    ScanDetector det([&] { return clock.load(); }, guard);

    std::vector<std::string> got;
    std::atomic<int> taken{0};
    std::atomic<bool> done{false};
    // The tick: flush on silence, then drain, over and over.
    std::thread tick([&] {
        std::string c;
        while (!done.load()) {
            det.flush_on_silence();
            while (det.next_code(c)) {
                got.push_back(c);
                taken.store(static_cast<int>(got.size()));
            }
        }
        det.flush_on_silence();
        while (det.next_code(c)) got.push_back(c);
    });

    // The hook: codes typed 5 ms per key; even ones end with Enter, odd ones with silence,
    // which only the tick can end (the next code waits for it, as a scanner's next scan would
    // come long after).
    for (int i = 0; i < N; ++i) {
        for (char ch : code_number(i)) {
            clock.store(clock.load() + 0.005);
            det.on_key(keys::press(std::string_view(&ch, 1)));
            det.on_key(keys::release());
        }
        if (i % 2 == 0) {
            det.on_key(keys::enter());
        } else {
            clock.store(clock.load() + BURST_END + 0.01);
            while (taken.load() < i + 1) std::this_thread::yield();
        }
        clock.store(clock.load() + 0.5);
    }
    done.store(true);
    tick.join();

    ASSERT_EQ(got.size(), static_cast<std::size_t>(N));
    for (int i = 0; i < N; ++i) ASSERT_EQ(got[i], code_number(i)) << i;
}

}  // namespace
}  // namespace brivatag
