// GUI timers as plans on the fake clock.

#include "tests/support/fake_timers.h"

#include <cmath>
#include <memory>
#include <utility>

namespace brivatag::test {

FakeTimers::FakeTimers() : start_(fake_clock::now_seconds()) {}

FakeTimers::~FakeTimers() {
    for (Handle h : pending_) fake_clock::cancel(h);
}

TimerSource::Handle FakeTimers::schedule(int ms, std::function<void()> fn) {
    // The plan's number is the handle: both are never 0.
    auto* pending = &pending_;
    auto handle = std::make_shared<Handle>(0);
    const Handle h = fake_clock::after(ms / 1000.0, [pending, handle, fn = std::move(fn)] {
        pending->erase(*handle);  // fired: cancelling it now does nothing
        fn();
    });
    *handle = h;
    pending_.insert(h);
    return h;
}

void FakeTimers::cancel(Handle h) {
    if (pending_.erase(h)) fake_clock::cancel(h);
}

void FakeTimers::advance(int ms) {
    fake_clock::advance(ms / 1000.0);
}

bool FakeTimers::fire_next() {
    // Whatever else is planned earlier on the clock runs first, in its order.
    const std::set<Handle> before = pending_;
    if (before.empty()) return false;
    while (pending_ == before)
        if (!fake_clock::run_next()) return false;
    return true;
}

long FakeTimers::now() const {
    return std::lround((fake_clock::now_seconds() - start_) * 1000.0);
}

}  // namespace brivatag::test
