#pragma once
// Maps the millisecond stamps that a system puts on its input events onto monotonic_seconds(),
// for the keyboard hooks: a key is timed by when it was pressed, not by when its hook got to
// run. Internal to the platform layer.

#include <cstdint>

namespace brivatag {

class StampClock {
  public:
    // `stamp_ms`: the event's stamp, a 32-bit millisecond count that wraps and whose origin is
    // the system's own. `received`: monotonic_seconds() as the event is taken. The result is
    // never later than `received`.
    double to_monotonic(std::uint32_t stamp_ms, double received);

    // The offset is the smallest delay seen between stamp and receipt, over a window this long:
    // a stall only delays events and never lowers it, and clocks that drift apart are followed
    // from one window to the next.
    static constexpr double WINDOW_S = 30.0;

  private:
    bool started_ = false;
    std::uint32_t last_stamp_ = 0;
    std::int64_t unwrapped_ms_ = 0;
    double window_start_ = 0.0;
    double current_min_ = 0.0;   // smallest (received - stamp) of the current window
    double previous_min_ = 0.0;  // and of the one before it
};

}  // namespace brivatag
