// The hook's own auto-repeat on a made-up clock: which key repeats, and when.

#include <gtest/gtest.h>

#include <vector>

#include "platform/x11/key_repeat.h"

namespace brivatag::x11 {
namespace {

using namespace std::chrono_literals;

// SHIFT_KEY never gets a bit in the per-key map, so it stands for a key that does not repeat.
constexpr unsigned FIRST_KEY = 10, SECOND_KEY = 11, SHIFT_KEY = 50;

class KeyRepeatTest : public ::testing::Test {
  protected:
    void SetUp() override {
        RepeatControls c;
        c.enabled = true;
        c.delay = 300ms;
        c.interval = 30ms;
        // One bit per keycode, eight to a byte: 10 and 11 set bits 2 and 3 of byte 1, while 50
        // (byte 6, bit 2) stays clear.
        for (unsigned k : {FIRST_KEY, SECOND_KEY}) c.per_key[k / 8] |= 1 << (k % 8);
        r_.set_controls(c);
    }

    // The repeats from now until `ms` later, looked for at every millisecond.
    std::vector<unsigned> advance(int ms) {
        std::vector<unsigned> keys;
        for (int i = 0; i < ms; ++i) {
            // The clock moves before the look, so a repeat due exactly `ms` from now is included;
            // zero from due() ends the inner loop.
            now_ += 1ms;
            while (unsigned k = r_.due(now_)) keys.push_back(k);
        }
        return keys;
    }

    KeyRepeat r_;
    // Moves only when a test moves it, so no real time enters the results.
    KeyRepeat::Instant now_{};
};

TEST_F(KeyRepeatTest, AHeldKeyRepeatsAfterTheDelayAtTheInterval) {
    r_.pressed(FIRST_KEY, now_);
    EXPECT_EQ(r_.next_due(), now_ + 300ms);
    EXPECT_TRUE(advance(299).empty());
    EXPECT_EQ(advance(1 + 90), (std::vector<unsigned>(4, FIRST_KEY)));  // at 300, 330, 360, 390
    r_.released(FIRST_KEY);
    EXPECT_FALSE(r_.next_due());
    EXPECT_TRUE(advance(1000).empty());
}

TEST_F(KeyRepeatTest, TheNewestRepeatingKeyTakesOverAndKeepsRepeatingPastTheOthersRelease) {
    r_.pressed(FIRST_KEY, now_);
    advance(400);
    r_.pressed(SECOND_KEY, now_);
    // The second key was pressed at 400, so it is due at 700; the first would have repeated at
    // 420.
    EXPECT_TRUE(advance(299).empty());
    r_.released(FIRST_KEY);
    EXPECT_EQ(advance(1), (std::vector<unsigned>{SECOND_KEY}));
}

TEST_F(KeyRepeatTest, PressingAKeyThatDoesNotRepeatLeavesTheRepeatGoing) {
    r_.pressed(FIRST_KEY, now_);
    advance(310);
    r_.pressed(SHIFT_KEY, now_);
    // From 310 to 340 only the beat at 330 falls, then from 340 to 370 only the one at 360.
    EXPECT_EQ(advance(30), (std::vector<unsigned>{FIRST_KEY}));
    r_.released(SHIFT_KEY);
    EXPECT_EQ(advance(30), (std::vector<unsigned>{FIRST_KEY}));
}

TEST_F(KeyRepeatTest, ASecondPressOfTheRepeatingKeyKeepsItsBeat) {
    r_.pressed(FIRST_KEY, now_);
    advance(310);
    r_.pressed(FIRST_KEY, now_);
    // The beat stays at 330; a restarted delay would put it at 610.
    EXPECT_EQ(advance(20), (std::vector<unsigned>{FIRST_KEY}));
}

TEST_F(KeyRepeatTest, AfterAStallRepeatsResumeWithoutABurst) {
    r_.pressed(FIRST_KEY, now_);
    now_ += 1s;
    EXPECT_EQ(r_.due(now_), FIRST_KEY);
    EXPECT_EQ(r_.due(now_), 0u);
    // Counted from the late repeat at 1000, giving 1030, not from the old beat, which would give
    // 1020.
    EXPECT_EQ(r_.next_due(), now_ + 30ms);
}

TEST_F(KeyRepeatTest, TurningRepeatOffStopsAHeldKey) {
    r_.pressed(FIRST_KEY, now_);
    r_.set_controls({});
    EXPECT_FALSE(r_.next_due());
    r_.pressed(SECOND_KEY, now_);
    EXPECT_TRUE(advance(1000).empty());
}

}  // namespace
}  // namespace brivatag::x11
