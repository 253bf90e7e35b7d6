#include "platform/stamp_clock.h"

#include <algorithm>

namespace brivatag {

double StampClock::to_monotonic(std::uint32_t stamp_ms, double received) {
    if (!started_) {
        started_ = true;
        unwrapped_ms_ = stamp_ms;
        last_stamp_ = stamp_ms;
        window_start_ = received;
        current_min_ = previous_min_ = received - stamp_ms / 1000.0;
    }
    // The signed difference carries the count across a wrap (every 49.7 days).
    unwrapped_ms_ += static_cast<std::int32_t>(stamp_ms - last_stamp_);
    last_stamp_ = stamp_ms;
    const double stamp = static_cast<double>(unwrapped_ms_) / 1000.0;
    const double delay = received - stamp;
    if (received - window_start_ >= WINDOW_S) {
        // After a long quiet spell both windows are stale: what the clocks drifted apart meanwhile
        // must not make keys look older than they are.
        previous_min_ = received - window_start_ >= 2 * WINDOW_S ? delay : current_min_;
        current_min_ = delay;
        window_start_ = received;
    } else {
        current_min_ = std::min(current_min_, delay);
    }
    return std::min(received, stamp + std::min(current_min_, previous_min_));
}

}  // namespace brivatag
