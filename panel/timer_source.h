#pragma once
// Single-shot GUI timers behind an interface, so that tests can drive them by hand.

#include <cstdint>
#include <functional>

namespace brivatag {

// Single-shot GUI timers with cancellable handles; the real one uses Qt timers on the GUI
// thread, tests use a fake they advance by hand.
class TimerSource {
  public:
    using Handle = std::uint64_t;
    virtual ~TimerSource() = default;
    virtual Handle schedule(int ms, std::function<void()> fn) = 0;  // never 0
    // A handle that fired or is firing: nothing happens.
    virtual void cancel(Handle h) = 0;
};

}  // namespace brivatag
