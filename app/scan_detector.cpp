// The scan detector: the code queue, bursts told apart by their timing.

#include "app/scan_detector.h"

#include <utility>

namespace brivatag {

void CodeQueue::push(std::string code) {
    std::lock_guard lk(mu_);
    codes_.push_back(std::move(code));
}

bool CodeQueue::pop(std::string& code) {
    std::lock_guard lk(mu_);
    if (codes_.empty()) return false;
    code = std::move(codes_.front());
    codes_.pop_front();
    return true;
}

ScanDetector::ScanDetector(std::function<double()> now_seconds,
                           const std::atomic<double>& inject_until)
    : now_seconds_(std::move(now_seconds)), inject_until_(inject_until) {
    // Room for any real barcode, so collecting a character never allocates.
    buf.reserve(256);
}

void ScanDetector::end_burst(std::unique_lock<std::mutex>& lk) {
    if (buf.empty()) return;
    const bool long_enough = n_chars >= MIN_DIGITOS;
    std::string code;
    if (long_enough) code.assign(buf);  // copy, so buf keeps its capacity
    buf.clear();
    n_chars = 0;
    lk.unlock();
    if (long_enough) fila.push(std::move(code));
}

void ScanDetector::on_key(const KeyEvent& e) {
    // The one place that decides which keys make a code: Enter's press ends a burst, a letter or
    // digit typed is collected; every other event (a release, a symbol, a modifier) neither ends
    // a burst nor times it. The test is on the text, not on the press, because the one release
    // that types (Alt at the end of an Alt+keypad sequence) carries a scanner's character.
    const bool ends = e.enter && e.action == KeyAction::Press;
    if (!ends && !is_character_key(e.text)) return;
    // Timed by the system's stamp where there is one: a stall of this thread in the middle of a
    // burst must neither split it nor pack a person's slow keys into what looks like a scan.
    const double arrival = now_seconds_();
    const double t = e.time > 0.0 ? e.time : arrival;
    // Strict: from the deadline on, keys count again.
    if (t < inject_until_.load(std::memory_order_relaxed)) return;
    std::unique_lock lk(mu_);
    if (ends) {
        end_burst(lk);
        return;
    }
    if (t - last_t > GAP_MAX) {
        buf.clear();
        n_chars = 0;
    }
    buf.append(e.text);
    ++n_chars;
    last_t = t;
    last_arrival = arrival;
}

void ScanDetector::flush_on_silence() {
    std::unique_lock lk(mu_);
    if (buf.empty() || now_seconds_() - last_arrival <= BURST_END) return;
    end_burst(lk);
}

}  // namespace brivatag
