// Whether a screen is on, on a private X server whose one output goes off and on, and with no
// display at all.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <string>

#include "platform/platform.h"
#include "tests/support/x_session.h"

namespace brivatag {
namespace {

using namespace std::chrono_literals;

TEST(Screens, FollowTheOutputAsItGoesOffAndOn) {
    XSession x;
    ASSERT_TRUE(x.ok());
    EXPECT_EQ(screen_state(), ScreenState::On);
    // xrandr also tries to shrink the screen to nothing at the off, which Xvfb refuses: the
    // output is off all the same.
    x.run({"xrandr", "--output", "screen", "--off"});
    EXPECT_TRUE(wait_until([] { return screen_state() == ScreenState::Off; }, 10s));
    x.run({"xrandr", "--output", "screen", "--auto"});
    EXPECT_TRUE(wait_until([] { return screen_state() == ScreenState::On; }, 10s));
}

TEST(Screens, WithoutADisplayNothingSaysTheScreenIsOff) {
    const char* before = getenv("DISPLAY");
    const std::string saved = before ? before : "";
    unsetenv("DISPLAY");
    EXPECT_EQ(screen_state(), ScreenState::Unknown);
    if (before) setenv("DISPLAY", saved.c_str(), 1);
}

}  // namespace
}  // namespace brivatag
