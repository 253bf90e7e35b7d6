#pragma once
// The inspector of the fake platform: a test plays the system's side (the foreground window, the
// clock, the keys) and reads what the program asked of it. Linked into a test in place of a real
// platform layer; every call is safe from any thread.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fake/fake_clock.h"
#include "platform/platform.h"

namespace brivatag::fake_platform {

// --- The system's side -----------------------------------------------------------------------

// What foreground_window() answers from now on (0 at the start). The foreground window is also
// the one that holds the keyboard focus, and a window named here exists until it is closed.
void set_foreground(WindowHandle window);

// The window is gone: it loses the foreground, and focus requests for it do nothing.
void close_window(WindowHandle window);

// Whether the program of `window` has stopped answering: window_hung() says so for it.
void hang(WindowHandle window, bool hung);

// The next `count` focus requests leave the foreground where it is, as a system that refuses a
// focus change does.
void refuse_focus_requests(int count);

// Whether modifier_held() answers that a modifier key is held (not at the start).
void hold_modifier(bool held);

// The clock: monotonic_seconds() and sleep_seconds() read and wait on the one fake clock
// (fake_clock.h), which moves only when a test moves it.

// How far the clock moves with each character that type_text() types (0 at the start).
void set_typing_time(double seconds_per_character);

// Back to the start, but for the clock's time: no windows, no hook, nothing typed, focused or
// planned on the clock, no modifier held, no refusals, nothing hung.
void reset();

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
