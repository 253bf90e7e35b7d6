// The sync period that the environment may shorten for tests, and what it refuses.

#include <gtest/gtest.h>

#include "app/startup_settings.h"

namespace brivatag {
namespace {

TEST(StartupSettings, SyncSecondsFromTheEnvironment) {
    struct Case {
        const char* text;  // null: the variable is not set
        int expected;
    };
    const Case cases[] = {
        {nullptr, SYNC_SEG},       {"", SYNC_SEG},    {"10", 10},        {"2", 2},
        {"1", SYNC_SEG},           {"0", SYNC_SEG},   {"-5", SYNC_SEG},  {"180", 180},
        {"181", SYNC_SEG},         {"10s", SYNC_SEG}, {" 10", SYNC_SEG}, {"1e1", SYNC_SEG},
        {"99999999999", SYNC_SEG},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sync_seconds_of(c.text), c.expected) << (c.text ? c.text : "(unset)");
}

TEST(StartupSettings, ResolvedSettingsCarryThePeriod) {
    EXPECT_EQ(resolve_startup_settings("/opt/b", "/data", nullptr).sync_seconds, SYNC_SEG);
    EXPECT_EQ(resolve_startup_settings("/opt/b", "/data", "10").sync_seconds, 10);
}

}  // namespace
}  // namespace brivatag
