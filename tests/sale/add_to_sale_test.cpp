// The add-to-sale worker against a fake system that records calls and moves a fake clock.

#include "sale/add_to_sale.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/scan_detector.h"
#include "tests/support/key_events.h"

namespace brivatag {
namespace {

struct FakeSystem {
    double now = 100.0;
    std::vector<std::string> calls;
    bool fail_typing = false;
    double typing_takes = 0.01;
    std::function<void()> while_typing;  // runs in the middle of the typing

    InjectionOps ops() {
        InjectionOps o;
        o.focus = [this](WindowHandle h) { calls.push_back("focus " + std::to_string(h)); };
        o.sleep_for = [this](double s) {
            calls.push_back("sleep " + std::to_string(s).substr(0, 4));
            now += s;
        };
        o.type = [this](std::string_view t) {
            if (fail_typing) {
                calls.push_back("type failed");
                return false;
            }
            if (while_typing) while_typing();
            now += typing_takes;
            calls.push_back("type " + std::string(t));
            return true;
        };
        o.enter = [this] {
            calls.push_back("key enter");
            return true;
        };
        o.now_seconds = [this] { return now; };
        return o;
    }
};

TEST(AddToSaleWorker, Timelines) {
    struct Case {
        const char* what;
        WindowHandle hwnd;
        bool fail_typing;
        std::vector<std::string> calls;
        double guard_after;  // relative to the start
    } cases[] = {
        {"null handle: no focus, no pause", 0, false, {"type 789123", "key enter"}, 0.01 + 0.3},
        {"a handle, even of a closed window: focus and pause",
         0x3a00007,
         false,
         {"focus 60817415", "sleep 0.15", "type 789123", "key enter"},
         0.15 + 0.01 + 0.3},
        {"the synthesiser fails: no Enter, guard still set", 0, true, {"type failed"}, 0.3},
    };
    for (const auto& c : cases) {
        FakeSystem sys;
        sys.fail_typing = c.fail_typing;
        std::atomic<double> guard{sys.now + GUARD_CLICK};
        const double start = sys.now;
        worker(c.hwnd, "789123", guard, sys.ops());
        EXPECT_EQ(sys.calls, c.calls) << c.what;
        EXPECT_NEAR(guard.load() - start, c.guard_after, 1e-9) << c.what;
    }
}

// Whether a six-character burst with Enter at time t becomes a code.
bool heard_at(ScanDetector& det, double& now, double t) {
    now = t;
    for (char c : std::string("555555")) det.on_key(keys::press(std::string_view(&c, 1)));
    det.on_key(keys::enter());
    std::string code;
    bool got = false;
    while (det.next_code(code)) got = true;
    return got;
}

TEST(AddToSaleWorker, GuardAroundAnInjectionThatTakesTwoSeconds) {
    FakeSystem sys;
    sys.now = 0.0;
    std::atomic<double> guard{0.0};
    double probe_now = 0.0;
    ScanDetector probe([&] { return probe_now; }, guard);

    guard.store(sys.now + GUARD_CLICK);  // the click at t0 = 0
    EXPECT_FALSE(heard_at(probe, probe_now, 0.5));
    sys.typing_takes = 2.0 - FOCUS_PAUSE;  // Enter at 2.0 s after the click
    bool heard_mid_typing = false;
    sys.while_typing = [&] { heard_mid_typing = heard_at(probe, probe_now, 1.6); };
    worker(42, "789123", guard, sys.ops());
    EXPECT_TRUE(heard_mid_typing) << "the click's 1.5 s guard has run out at 1.6 s";
    EXPECT_FALSE(heard_at(probe, probe_now, 2.1)) << "within 0.3 s of the injected Enter";
    EXPECT_TRUE(heard_at(probe, probe_now, 2.4));
}

TEST(AddToSaleWorker, TheLastGuardWriteWinsEvenWhenEarlier) {
    FakeSystem sys;
    std::atomic<double> guard{sys.now + 50.0};  // a later deadline from another action
    worker(0, "1", guard, sys.ops());
    EXPECT_NEAR(guard.load(), sys.now + GUARD_END, 1e-9);
}

}  // namespace
}  // namespace brivatag
