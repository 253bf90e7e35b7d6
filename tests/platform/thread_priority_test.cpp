// The least priority a thread can give itself: SCHED_IDLE, for that thread only.

#include <gtest/gtest.h>
#include <sched.h>

#include <thread>

#include "platform/platform.h"

namespace brivatag {
namespace {

TEST(ThreadPriority, LowersOnlyTheCallingThread) {
    int lowered = -1;
    std::thread([&] {
        lower_thread_priority();
        lowered = sched_getscheduler(0);
    }).join();
    EXPECT_EQ(lowered, SCHED_IDLE);
    EXPECT_EQ(sched_getscheduler(0), SCHED_OTHER);
}

}  // namespace
}  // namespace brivatag
