// The tone is the X keyboard bell: set to the pitch and length asked for while it sounds, and set
// back afterwards.

#include <gtest/gtest.h>

// After gtest: Xlib's macros (None, Bool) would break its headers.
#include <X11/Xlib.h>

#include <thread>

#include "platform/platform.h"
#include "tests/support/x_session.h"

namespace brivatag {
namespace {

using namespace std::chrono_literals;

TEST(Tone, TheBellTakesThePitchAndLengthAndGetsItsSettingsBack) {
    XSession x(false);
    ASSERT_TRUE(x.ok());
    EXPECT_TRUE(has_tone());
    Display* dpy = XOpenDisplay(nullptr);
    ASSERT_NE(dpy, nullptr);
    auto bell = [&] {
        XKeyboardState state{};
        XGetKeyboardControl(dpy, &state);
        return std::pair{state.bell_pitch, state.bell_duration};
    };
    const auto before = bell();
    ASSERT_NE(before.first, 880u);

    std::thread tone([] { play_tone(880, 400); });
    EXPECT_TRUE(wait_until([&] { return bell() == std::pair{880u, 400u}; }, 5s));
    tone.join();
    EXPECT_EQ(bell(), before);
    XCloseDisplay(dpy);
}

}  // namespace
}  // namespace brivatag
