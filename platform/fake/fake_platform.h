#pragma once
// The inspector of the fake platform: a test plays the system's side (the foreground window, the
// clock, the keys) and reads what the program asked of it. Linked into a test in place of a real
// platform layer; every call is safe from any thread.

#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace brivatag::fake_platform {

// --- The system's side -----------------------------------------------------------------------

// What foreground_window() answers from now on (0 at the start).
void set_foreground(WindowHandle window);

// monotonic_seconds() answers a clock that moves only when a test moves it (1000 s at the start).
void advance_time(double seconds);

// A scanner's burst: every character of `code` (ASCII) pressed and released, then Enter, delivered
// to the installed hook on the calling thread; false when no hook is installed.
bool scan(std::string_view code);

// --- What the program did --------------------------------------------------------------------

// Everything the synthesiser typed, in order; Enter as "\n".
std::string typed();

// The window that the last focus request named; 0 when none came.
WindowHandle focused();

// The font files registered so far, and how many tones were played.
std::vector<std::string> fonts();
int tones();

}  // namespace brivatag::fake_platform
