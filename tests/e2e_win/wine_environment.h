#pragma once
// The wine session of a GoogleTest program of tests/e2e_win: one X server, prefix and wine
// server for the whole run, since booting a prefix takes a while. A global test environment
// starts it before the first test and ends it after the last; linking this library registers
// that environment, once per program.

#include <gtest/gtest.h>

#include "tests/e2e_win/wine_session.h"

namespace brivatag {

// The run's session: null when wine_skip_reason() says the tests cannot run here, and outside
// the run (before the first test, after the last). A session that failed to start is there, not
// ok(), with its error.
WineSession* shared_wine();

// A fixture whose tests run in the shared session: skipped, saying why, where wine cannot run
// them; failed when the session did not start. A fixture built on it calls this SetUp first and
// returns when the test is skipped or has failed.
class SharedWineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (const std::string why = wine_skip_reason(); !why.empty()) GTEST_SKIP() << why;
        ASSERT_TRUE(shared_wine() && shared_wine()->ok())
            << (shared_wine() ? shared_wine()->error() : "");
    }
    bool stopped() const { return IsSkipped() || HasFatalFailure(); }
    // Whether the session is there to undo what a test did in it: a TearDown that asks the
    // session anything checks this first, since it runs after a skip too.
    static bool session_up() { return shared_wine() && shared_wine()->ok(); }
};

}  // namespace brivatag
