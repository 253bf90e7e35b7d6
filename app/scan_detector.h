#pragma once
// Tells scanner bursts from human typing by timing alone. `on_key` runs on the keyboard hook's
// thread and only collects characters and queues finished codes; the GUI thread's tick ends
// bursts that stopped without Enter and drains the queue.

#include <atomic>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "catalogue/scan_code.h"
#include "platform/platform.h"

namespace brivatag {

inline constexpr double GAP_MAX = 0.12;    // s: largest gap between two keys of one burst
inline constexpr double BURST_END = 0.18;  // s: silence after which the tick ends a burst

// The code queue: unbounded, thread-safe, never blocks a producer for long.
class CodeQueue {
  public:
    void push(std::string code);
    // Takes the oldest code without waiting; false when the queue is empty.
    bool pop(std::string& code);

  private:
    std::mutex mu_;
    std::deque<std::string> codes_;
};

class ScanDetector {
  public:
    // `now_seconds`: monotonic seconds. `inject_until`: the injection guard on that same clock.
    ScanDetector(std::function<double()> now_seconds, const std::atomic<double>& inject_until);

    // Hook thread: one key event, timed by its stamp (`e.time`) or else by `now_seconds`.
    void on_key(const KeyEvent& e);
    // GUI thread, tick step 1: queues a burst to which no key has arrived for more than BURST_END
    // on `now_seconds`. Arrival, not the stamp: keys delivered late (a neighbour's slow hook, a
    // starved processor) would otherwise look silent while the rest of their burst is queued.
    void flush_on_silence();
    // GUI thread, tick step 2: the next queued code; false when none is left.
    bool next_code(std::string& code) { return fila.pop(code); }

    CodeQueue fila;

  private:
    // Moves `buf` out (under the lock) and queues it when it is long enough.
    void end_burst(std::unique_lock<std::mutex>& lk);

    std::function<double()> now_seconds_;
    const std::atomic<double>& inject_until_;
    std::mutex mu_;  // guards buf, n_chars, last_t and last_arrival together
    std::string buf;
    std::size_t n_chars = 0;    // code points in buf
    double last_t = 0.0;        // the last collected character's stamp: the gap rule
    double last_arrival = 0.0;  // when it reached on_key, on now_seconds: the silence
};

}  // namespace brivatag
