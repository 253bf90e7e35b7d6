#pragma once
// GUI timers on the one fake clock (platform/fake/fake_clock.h): what the panel and the App
// schedule falls due as the test moves that clock, in one order with the fake platform's own
// time, its sleepers and what a test plans on it.

#include <functional>
#include <set>

#include "panel/timer_source.h"
#include "platform/fake/fake_clock.h"

namespace brivatag::test {

class FakeTimers : public TimerSource {
  public:
    FakeTimers();
    // What it scheduled and has not fired is dropped: no timer outlives the test that made it.
    ~FakeTimers() override;
    FakeTimers(const FakeTimers&) = delete;
    FakeTimers& operator=(const FakeTimers&) = delete;

    Handle schedule(int ms, std::function<void()> fn) override;
    void cancel(Handle h) override;

    // Moves the clock on by `ms`, running, in due order, every timer due meanwhile (also those
    // scheduled meanwhile).
    void advance(int ms);
    // Moves the clock on to this source's earliest pending timer and runs what falls due up to
    // it, that timer included; false when none of its timers is pending.
    bool fire_next();
    bool is_pending(Handle h) const { return pending_.count(h) != 0; }
    std::size_t count_pending() const { return pending_.size(); }
    // Milliseconds on the clock since this source was made.
    long now() const;

  private:
    double start_;
    std::set<Handle> pending_;  // scheduled here, neither fired nor cancelled
};

}  // namespace brivatag::test
