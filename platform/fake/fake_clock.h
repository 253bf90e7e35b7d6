#pragma once
// The one clock of the tests that play time themselves: the fake platform's monotonic_seconds()
// and sleep_seconds(), and the GUI timers the tests put in place of Qt's, all read this clock and
// wait on it. It moves only when a test moves it, and moving it runs what was planned for the
// time passed, in the order of their times, each at its own time: a timer that plans another
// sees the clock at the moment it fired. Safe from any thread; what is planned runs on the thread
// that moves the clock, so a test that drives widgets moves it from the GUI thread.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

namespace brivatag::fake_clock {

using Plan = std::uint64_t;  // never 0

// Seconds on the clock: 1000 at the start of the process, and never back.
double now_seconds();

// Moves the clock on by `seconds` (>= 0) and runs what falls due meanwhile.
void advance(double seconds);

// Moves the clock on to the earliest plan and runs it alone; false when nothing is planned.
bool run_next();

// Plans `what` for when the clock has moved on by `seconds` from now: a timer's expiry, or a
// change that a test plays while the program waits (a window closing during a pause).
Plan after(double seconds, std::function<void()> what);

// Drops a plan that has not run; false when it has run, is running or was dropped.
bool cancel(Plan plan);
bool is_planned(Plan plan);
// Drops every plan that has not run (a test case's leftovers, before the next case).
void drop_plans();

// When the earliest plan falls due, in seconds on the clock; none when nothing is planned.
std::optional<double> next_due();

// Blocks the calling thread until the clock has moved on by `seconds`: the program's threads
// sleep on this clock where they would sleep on the system's.
void sleep(double seconds);

// How many threads are inside sleep() and have not had their time yet: one stops counting when
// the clock reaches its wake time.
int sleepers();

// Waits, in real time and at most `limit`, until at least `count` threads are inside sleep(): a
// test moves the clock once the program's threads have come to their waits, never while one is
// still on its way to it. False when the limit ran out.
bool wait_for_sleepers(int count, std::chrono::milliseconds limit = std::chrono::seconds(20));

}  // namespace brivatag::fake_clock
