// The fake clock: nanoseconds in an integer, so that timers planned in milliseconds fall due
// exactly when a test says, whatever the steps it moves the clock by.

#include "platform/fake/fake_clock.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <utility>
#include <vector>

namespace brivatag::fake_clock {

namespace {

using Nanoseconds = std::int64_t;

Nanoseconds from_seconds(double seconds) {
    return std::llround(std::max(0.0, seconds) * 1e9);
}

struct Planned {
    Nanoseconds when;
    Plan plan;
    std::function<void()> what;
};

struct State {
    std::mutex mu;
    std::condition_variable changed;  // the time moved, or a sleeper came
    Nanoseconds now = from_seconds(1000.0);
    std::vector<Planned> planned;  // in the order of their times; equal times in planning order
    Plan next_plan = 1;
    std::multiset<Nanoseconds> wakes;  // of the threads inside sleep()
    std::recursive_mutex moving;       // one mover at a time; what it runs may move the clock again
};

// Never destroyed: detached threads of the program sleep on it until the process ends.
State& state() {
    static State* s = new State;
    return *s;
}

}  // namespace

double now_seconds() {
    std::lock_guard lock(state().mu);
    return static_cast<double>(state().now) * 1e-9;
}

void advance(double seconds) {
    State& s = state();
    std::lock_guard moving(s.moving);
    Nanoseconds end = 0;
    {
        std::lock_guard lock(s.mu);
        end = s.now + from_seconds(seconds);
    }
    // One plan at a time and outside the lock: what runs may call the platform, or plan more.
    for (;;) {
        std::function<void()> what;
        {
            std::lock_guard lock(s.mu);
            if (s.planned.empty() || s.planned.front().when > end) {
                s.now = std::max(s.now, end);
                break;
            }
            s.now = std::max(s.now, s.planned.front().when);
            what = std::move(s.planned.front().what);
            s.planned.erase(s.planned.begin());
        }
        s.changed.notify_all();
        what();
    }
    s.changed.notify_all();
}

bool run_next() {
    State& s = state();
    std::lock_guard moving(s.moving);
    std::function<void()> what;
    {
        std::lock_guard lock(s.mu);
        if (s.planned.empty()) return false;
        s.now = std::max(s.now, s.planned.front().when);
        what = std::move(s.planned.front().what);
        s.planned.erase(s.planned.begin());
    }
    s.changed.notify_all();
    what();
    return true;
}

Plan after(double seconds, std::function<void()> what) {
    State& s = state();
    std::lock_guard lock(s.mu);
    const Nanoseconds when = s.now + from_seconds(seconds);
    auto later = std::upper_bound(s.planned.begin(), s.planned.end(), when,
                                  [](Nanoseconds t, const Planned& p) { return t < p.when; });
    const Plan plan = s.next_plan++;
    s.planned.insert(later, Planned{when, plan, std::move(what)});
    return plan;
}

bool cancel(Plan plan) {
    std::lock_guard lock(state().mu);
    auto& planned = state().planned;
    auto it = std::find_if(planned.begin(), planned.end(),
                           [plan](const Planned& p) { return p.plan == plan; });
    if (it == planned.end()) return false;
    planned.erase(it);
    return true;
}

bool is_planned(Plan plan) {
    std::lock_guard lock(state().mu);
    const auto& planned = state().planned;
    return std::any_of(planned.begin(), planned.end(),
                       [plan](const Planned& p) { return p.plan == plan; });
}

void drop_plans() {
    std::lock_guard lock(state().mu);
    state().planned.clear();
}

std::optional<double> next_due() {
    std::lock_guard lock(state().mu);
    if (state().planned.empty()) return std::nullopt;
    return static_cast<double>(state().planned.front().when) * 1e-9;
}

void sleep(double seconds) {
    State& s = state();
    std::unique_lock lock(s.mu);
    const Nanoseconds wake = s.now + from_seconds(seconds);
    const auto mine = s.wakes.insert(wake);
    s.changed.notify_all();
    s.changed.wait(lock, [&] { return s.now >= wake; });
    s.wakes.erase(mine);
}

namespace {

// A sleeper stops counting the moment the clock reaches its wake time, not when its thread gets
// to run again: a test that moved the clock past it then waits for it to come back to a wait.
int sleepers_locked(const State& s) {
    return static_cast<int>(std::distance(s.wakes.upper_bound(s.now), s.wakes.end()));
}

}  // namespace

int sleepers() {
    std::lock_guard lock(state().mu);
    return sleepers_locked(state());
}

bool wait_for_sleepers(int count, std::chrono::milliseconds limit) {
    State& s = state();
    std::unique_lock lock(s.mu);
    return s.changed.wait_for(lock, limit, [&] { return sleepers_locked(s) >= count; });
}

}  // namespace brivatag::fake_clock
