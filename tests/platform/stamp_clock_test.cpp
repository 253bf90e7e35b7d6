// Event stamps mapped onto the monotonic clock: the spacing of the stamps survives a late
// delivery, the 32-bit millisecond count may wrap, and clocks that drift apart are followed.

#include "platform/stamp_clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

namespace brivatag {
namespace {

constexpr double MS = 0.001;

TEST(StampClock, KeepsTheSpacingOfTheStampsWhenDeliveryIsLate) {
    StampClock c;
    // The system's clock started 5000 s before ours; keys 15 ms apart, each taken 1 ms after it.
    const double origin = -5000.0;
    auto stamp_of = [&](double when) { return static_cast<std::uint32_t>((when - origin) * 1000); };
    for (int i = 0; i < 5; ++i) {
        const double pressed = 100.0 + 0.015 * i;
        EXPECT_NEAR(c.to_monotonic(stamp_of(pressed), pressed + MS), pressed + MS, 1e-6);
    }
    // The thread stops for 150 ms; the next keys are taken all at once when it resumes.
    const double resumed = 100.06 + 0.15;
    for (int i = 5; i < 10; ++i) {
        const double pressed = 100.0 + 0.015 * i;
        EXPECT_NEAR(c.to_monotonic(stamp_of(pressed), resumed + 0.0001 * i), pressed + MS, 1e-6);
    }
}

TEST(StampClock, NeverLaterThanTheReceiptAndAcrossTheWrap) {
    StampClock c;
    const std::uint32_t near_wrap = 0xFFFFFFFFu - 20;  // 21 ms before the count wraps
    EXPECT_DOUBLE_EQ(c.to_monotonic(near_wrap, 50.0), 50.0);
    // 40 ms later by both clocks, the stamp having wrapped to 19.
    EXPECT_NEAR(c.to_monotonic(19, 50.04), 50.04, 1e-6);
    // A key taken sooner after its stamp than any before: it lowers the offset, and earlier
    // mappings are never later than their receipt.
    EXPECT_NEAR(c.to_monotonic(29, 50.0495), 50.0495, 1e-6);
    EXPECT_NEAR(c.to_monotonic(39, 50.0600), 50.0595, 1e-6);
}

TEST(StampClock, FollowsClocksThatDriftApart) {
    // The system's clock runs 1 % slow against ours (far more than any real pair), one key a
    // second, each taken 1 ms after it was pressed. The mapping must stay near the truth: a
    // lag would make the tick think a burst had been silent for longer than it has.
    StampClock c;
    double worst = 0.0;
    for (int i = 0; i <= 600; ++i) {
        const double pressed = 10.0 + i;
        const auto stamp = static_cast<std::uint32_t>(1000.0 * 0.99 * i);
        const double mapped = c.to_monotonic(stamp, pressed + MS);
        if (i > 0) worst = std::max(worst, pressed + MS - mapped);
    }
    // Two windows of drift at most: 2 x 30 s x 1 %.
    EXPECT_LE(worst, 2 * StampClock::WINDOW_S * 0.01 + 1e-6);

    // After an hour with no key at all, the next one maps to its receipt, not an hour of drift
    // behind it.
    const auto stamp = static_cast<std::uint32_t>(1000.0 * 0.99 * 4200);
    EXPECT_NEAR(c.to_monotonic(stamp, 4210.0 + MS), 4210.0 + MS, 1e-6);
}

}  // namespace
}  // namespace brivatag
