// The hook's own auto-repeat on a made-up clock: which key repeats, and when.

#include <gtest/gtest.h>

#include <vector>

#include "platform/x11/key_repeat.h"

namespace brivatag::x11 {
namespace {

using namespace std::chrono_literals;

constexpr unsigned kOne = 10, kTwo = 11, kShift = 50;

class KeyRepeatTest : public ::testing::Test {
  protected:
    void SetUp() override {
        RepeatControls c;
        c.enabled = true;
        c.delay = 300ms;
        c.interval = 30ms;
        for (unsigned k : {kOne, kTwo}) c.per_key[k / 8] |= 1 << (k % 8);
        r_.set_controls(c);
    }

    // The repeats from now until `ms` later, looked for at every millisecond.
    std::vector<unsigned> advance(int ms) {
        std::vector<unsigned> keys;
        for (int i = 0; i < ms; ++i) {
            now_ += 1ms;
            while (unsigned k = r_.due(now_)) keys.push_back(k);
        }
        return keys;
    }

    KeyRepeat r_;
    KeyRepeat::Instant now_{};
};

TEST_F(KeyRepeatTest, AHeldKeyRepeatsAfterTheDelayAtTheInterval) {
    r_.pressed(kOne, now_);
    EXPECT_EQ(r_.next_due(), now_ + 300ms);
    EXPECT_TRUE(advance(299).empty());
    EXPECT_EQ(advance(1 + 90), (std::vector<unsigned>(4, kOne)));  // at 300, 330, 360, 390
    r_.released(kOne);
    EXPECT_FALSE(r_.next_due());
    EXPECT_TRUE(advance(1000).empty());
}

TEST_F(KeyRepeatTest, TheNewestRepeatingKeyTakesOverAndKeepsRepeatingPastTheOthersRelease) {
    r_.pressed(kOne, now_);
    advance(400);
    r_.pressed(kTwo, now_);
    EXPECT_TRUE(advance(299).empty());
    r_.released(kOne);
    EXPECT_EQ(advance(1), (std::vector<unsigned>{kTwo}));
}

TEST_F(KeyRepeatTest, PressingAKeyThatDoesNotRepeatLeavesTheRepeatGoing) {
    r_.pressed(kOne, now_);
    advance(310);
    r_.pressed(kShift, now_);
    EXPECT_EQ(advance(30), (std::vector<unsigned>{kOne}));
    r_.released(kShift);
    EXPECT_EQ(advance(30), (std::vector<unsigned>{kOne}));
}

TEST_F(KeyRepeatTest, ASecondPressOfTheRepeatingKeyKeepsItsBeat) {
    r_.pressed(kOne, now_);
    advance(310);
    r_.pressed(kOne, now_);
    EXPECT_EQ(advance(20), (std::vector<unsigned>{kOne}));
}

TEST_F(KeyRepeatTest, AfterAStallRepeatsResumeWithoutABurst) {
    r_.pressed(kOne, now_);
    now_ += 1s;
    EXPECT_EQ(r_.due(now_), kOne);
    EXPECT_EQ(r_.due(now_), 0u);
    EXPECT_EQ(r_.next_due(), now_ + 30ms);
}

TEST_F(KeyRepeatTest, TurningRepeatOffStopsAHeldKey) {
    r_.pressed(kOne, now_);
    r_.set_controls({});
    EXPECT_FALSE(r_.next_due());
    r_.pressed(kTwo, now_);
    EXPECT_TRUE(advance(1000).empty());
}

}  // namespace
}  // namespace brivatag::x11
