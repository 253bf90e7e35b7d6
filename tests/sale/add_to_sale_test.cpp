// Typing the companion code into the POS window: the order of the calls against a recorder, and
// the cases a checkout meets (a window gone, the focus elsewhere, a held modifier, a second press,
// a long code) played by the fake platform.

#include "sale/add_to_sale.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/scan_detector.h"
#include "platform/fake/fake_clock.h"
#include "platform/fake/fake_platform.h"
#include "tests/support/key_events.h"

namespace brivatag {
namespace {

namespace fake = fake_platform;

// A recorder of the calls, on the fake clock: its sleeps and its typing move the clock.
struct FakeSystem {
    static double now() { return fake_clock::now_seconds(); }
    std::vector<std::string> calls;
    bool fail_typing = false;
    bool hung = false;
    double typing_takes = 0.01;
    std::function<void()> while_typing;  // runs in the middle of the typing

    InjectionOps ops() {
        InjectionOps o;
        o.hung = [this](WindowHandle h, double) {
            calls.push_back("probe " + std::to_string(h));
            return hung;
        };
        o.focus = [this](WindowHandle h) { calls.push_back("focus " + std::to_string(h)); };
        o.has_focus = [](WindowHandle) { return true; };
        o.modifier_held = [] { return false; };
        o.sleep_for = [this](double s) {
            calls.push_back("sleep " + std::to_string(s).substr(0, 4));
            fake_clock::advance(s);
        };
        o.type = [this](std::string_view t) {
            if (fail_typing) {
                calls.push_back("type failed");
                return false;
            }
            if (while_typing) while_typing();
            fake_clock::advance(typing_takes);
            calls.push_back("type " + std::string(t));
            return true;
        };
        o.enter = [this] {
            calls.push_back("enter");
            return true;
        };
        return o;
    }
};

TEST(AddToSaleWorker, Timelines) {
    struct Case {
        const char* what;
        WindowHandle hwnd;
        bool fail_typing;
        bool hung;
        std::vector<std::string> calls;
        double guard_after;  // relative to the start
        Injection outcome;
    } cases[] = {
        {"null handle: nothing is typed blind", 0, false, false, {}, 0.3, Injection::NoWindow},
        {"a handle: probe, focus and pause",
         0x3a00007,
         false,
         false,
         {"probe 60817415", "focus 60817415", "sleep 0.15", "type 789123", "enter"},
         0.15 + 0.01 + 0.3,
         Injection::Typed},
        {"the synthesiser fails: no Enter, guard still set",
         42,
         true,
         false,
         {"probe 42", "focus 42", "sleep 0.15", "type failed"},
         0.15 + 0.3,
         Injection::TypingFailed},
        {"the POS does not answer: no focus request, nothing typed, the guard ends at once",
         42,
         false,
         true,
         {"probe 42"},
         0.0,
         Injection::NotResponding},
    };
    for (const auto& c : cases) {
        FakeSystem sys;
        sys.fail_typing = c.fail_typing;
        sys.hung = c.hung;
        std::atomic<double> guard{sys.now() + GUARD_CLICK};
        const double start = sys.now();
        EXPECT_EQ(type_code_into_window(c.hwnd, "789123", guard, sys.ops()), c.outcome) << c.what;
        EXPECT_EQ(sys.calls, c.calls) << c.what;
        EXPECT_NEAR(guard.load() - start, c.guard_after, 1e-9) << c.what;
    }
}

// Whether a six-character burst with Enter at `t` s after `t0` on the clock becomes a code.
bool heard_at(ScanDetector& det, double t0, double t) {
    fake_clock::advance(t0 + t - fake_clock::now_seconds());
    for (char c : std::string("555555")) det.on_key(keys::press(std::string_view(&c, 1)));
    det.on_key(keys::enter());
    std::string code;
    bool got = false;
    while (det.next_code(code)) got = true;
    return got;
}

TEST(AddToSaleWorker, GuardAroundAnInjectionThatTakesTwoSeconds) {
    FakeSystem sys;
    std::atomic<double> guard{0.0};
    ScanDetector probe(monotonic_seconds, guard);

    const double t0 = sys.now();
    guard.store(t0 + GUARD_CLICK);  // the click
    EXPECT_FALSE(heard_at(probe, t0, 0.5));
    bool heard_mid_typing = true;
    // A burst 1.6 s after the click, past the click's guard, while the code is typed; the Enter
    // goes out 2.0 s after the click.
    sys.while_typing = [&] { heard_mid_typing = heard_at(probe, t0, 1.6); };
    sys.typing_takes = 2.0 - 1.6;
    type_code_into_window(42, "789123", guard, sys.ops());
    EXPECT_FALSE(heard_mid_typing) << "the guard covers the typing past the click's 1.5 s";
    EXPECT_FALSE(heard_at(probe, t0, 2.1)) << "within 0.3 s of the injected Enter";
    EXPECT_TRUE(heard_at(probe, t0, 2.4));
}

TEST(AddToSaleWorker, TheLastGuardWriteWinsEvenWhenEarlier) {
    FakeSystem sys;
    std::atomic<double> guard{sys.now() + 50.0};  // a later deadline from another action
    type_code_into_window(0, "1", guard, sys.ops());
    EXPECT_NEAR(guard.load(), sys.now() + GUARD_END, 1e-9);
}

constexpr WindowHandle POS = 0x4200001;
constexpr WindowHandle OTHER = 0x5100001;  // a terminal lying under the panel
const std::string CODE = "789123";

// The platform's own calls, on the fake clock.
InjectionOps fake_ops() {
    InjectionOps ops;
    ops.sleep_for = fake_clock::advance;
    return ops;
}

class TypingCases : public ::testing::Test {
  protected:
    void SetUp() override {
        fake::reset();
        fake::set_foreground(OTHER);
        fake::set_foreground(POS);  // the POS had the focus when the card was shown
    }
    void TearDown() override { fake::reset(); }
};

TEST_F(TypingCases, OnlyIntoThePosWithNoModifierHeld) {
    InjectionSlot slot;
    std::atomic<double> guard{0.0};
    bool second_press_started = false;
    struct Case {
        const char* what;
        WindowHandle window;
        std::function<void()> play;  // the system's side, before the press
        std::string typed;
        Injection outcome;
        double takes;  // on the fake clock, from the press to the end
    } cases[] = {
        {"the POS keeps the focus", POS, [] {}, CODE + "\n", Injection::Typed, 0.15},
        {"no window was captured", 0, [] {}, "", Injection::NoWindow, 0.0},
        {"the POS was closed before the press", POS,
         [] {
             fake::close_window(POS);
             fake::set_foreground(OTHER);
         },
         "", Injection::FocusElsewhere, 0.3},
        {"the POS closes during the pause", POS,
         [] {
             fake_clock::after(0.05, [] {
                 fake::close_window(POS);
                 fake::set_foreground(OTHER);
             });
         },
         "", Injection::FocusElsewhere, 0.3},
        {"another window takes the focus during the pause, the second attempt wins it back", POS,
         [] { fake_clock::after(0.05, [] { fake::set_foreground(OTHER); }); }, CODE + "\n",
         Injection::Typed, 0.3},
        {"the focus stays elsewhere: both attempts refused", POS,
         [] {
             fake::set_foreground(OTHER);
             fake::refuse_focus_requests(2);
         },
         "", Injection::FocusElsewhere, 0.3},
        {"the first attempt refused, the second one holds", POS,
         [] {
             fake::set_foreground(OTHER);
             fake::refuse_focus_requests(1);
         },
         CODE + "\n", Injection::Typed, 0.3},
        {"Shift held at the press, let go 0.5 s later", POS,
         [] {
             fake::hold_modifier(true);
             fake_clock::after(0.5, [] { fake::hold_modifier(false); });
         },
         CODE + "\n", Injection::Typed, 0.5},
        {"a modifier held past the bound", POS, [] { fake::hold_modifier(true); }, "",
         Injection::ModifierHeld, 0.15 + MODIFIER_WAIT},
        {"the focus moves away in the middle of the code: no Enter", POS,
         [] {
             fake::set_typing_time(0.01);
             fake_clock::after(0.15 + 0.035, [] { fake::set_foreground(OTHER); });
         },
         CODE, Injection::FocusLostForEnter, 0.15 + 0.06},
        {"a second press during the pause starts nothing", POS,
         [&] {
             fake_clock::after(0.05, [&] {
                 second_press_started =
                     start_typing_code_into_window(POS, "999999", guard, slot, fake_ops());
             });
         },
         CODE + "\n", Injection::Typed, 0.15},
    };
    for (const auto& c : cases) {
        SetUp();
        c.play();
        // The press claims the slot, as start_typing_code_into_window does, and types here, on
        // the test's thread, so that the fake clock moves only with the typing.
        ASSERT_TRUE(slot.try_claim()) << c.what;
        const double start = monotonic_seconds();
        const Injection outcome = type_code_into_window(c.window, CODE, guard, fake_ops());
        slot.release();
        EXPECT_EQ(fake::typed(), c.typed) << c.what;
        EXPECT_EQ(outcome, c.outcome) << c.what;
        EXPECT_NEAR(monotonic_seconds() - start, c.takes, MODIFIER_POLL + 1e-9) << c.what;
        EXPECT_DOUBLE_EQ(guard.load(), monotonic_seconds() + GUARD_END) << c.what;
        EXPECT_FALSE(second_press_started) << c.what;
    }
}

// A focus request that outlasts POS_REACH on the fake clock: it moves the clock by `takes`, then
// waits for the test to let it go (`forever`) or lands the focus at once.
struct SlowFocus {
    double takes = 0;
    bool forever = false;
    std::promise<void> let_go;
    std::shared_future<void> released = let_go.get_future().share();
    std::promise<void> returned;
    std::future<void> ended = returned.get_future();

    static std::shared_ptr<SlowFocus> make(double takes, bool forever) {
        auto s = std::make_shared<SlowFocus>();
        s->takes = takes;
        s->forever = forever;
        return s;
    }
    static std::function<void(WindowHandle)> op(std::shared_ptr<SlowFocus> s) {
        return [s = std::move(s)](WindowHandle w) {
            fake_clock::advance(s->takes);
            if (s->forever) s->released.wait();
            _focar_janela(w);
            s->returned.set_value();
        };
    }
    // Lets the request end and waits for it, so that it touches nothing after the case.
    bool finish() {
        if (forever) let_go.set_value();
        return ended.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    }
};

// A POS that stops answering: nothing is typed, now or when it wakes, and the guard ends at once.
TEST_F(TypingCases, APosThatIsNotReachedInTimeGetsNothing) {
    struct Case {
        const char* what;
        std::shared_ptr<SlowFocus> slow;  // none: the platform's own focus request
        std::function<void()> play;
        double takes;
    } cases[] = {
        {"the focus request comes back after the bound", SlowFocus::make(POS_REACH + 0.5, false),
         [] {}, POS_REACH + 0.5},
        {"the focus request never comes back", SlowFocus::make(POS_REACH, true), [] {}, POS_REACH},
        {"the POS freezes during the pause: the second attempt is given up", nullptr,
         [] {
             fake::set_foreground(OTHER);
             fake::refuse_focus_requests(1);
             fake_clock::after(0.05, [] { fake::hang(POS, true); });
         },
         FOCUS_PAUSE},
    };
    for (const auto& c : cases) {
        SetUp();
        c.play();
        InjectionOps ops = fake_ops();
        if (c.slow) ops.focus = SlowFocus::op(c.slow);
        std::atomic<double> guard{monotonic_seconds() + GUARD_CLICK};
        const double start = monotonic_seconds();
        EXPECT_EQ(type_code_into_window(POS, CODE, guard, ops), Injection::NotResponding) << c.what;
        EXPECT_NEAR(monotonic_seconds() - start, c.takes, 1e-9) << c.what;
        EXPECT_DOUBLE_EQ(guard.load(), monotonic_seconds()) << c.what;
        if (c.slow) {
            ASSERT_TRUE(c.slow->finish()) << c.what;
        }
        EXPECT_EQ(fake::typed(), "") << c.what;
    }
}

// On the worker's thread: a focus request that never comes back frees the slot by itself, and the
// next add goes through.
TEST_F(TypingCases, AnAbandonedFocusRequestFreesTheSlot) {
    InjectionSlot slot;
    std::atomic<double> guard{monotonic_seconds() + GUARD_CLICK};
    auto slow = SlowFocus::make(POS_REACH, true);
    InjectionOps ops = fake_ops();
    ops.focus = SlowFocus::op(slow);
    ASSERT_TRUE(start_typing_code_into_window(POS, CODE, guard, slot, ops));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (slot.busy() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(slot.busy());
    EXPECT_DOUBLE_EQ(guard.load(), monotonic_seconds());
    ASSERT_TRUE(slow->finish());
    EXPECT_EQ(fake::typed(), "");
    ASSERT_TRUE(start_typing_code_into_window(POS, CODE, guard, slot, fake_ops()));
    while (slot.busy() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(fake::typed(), CODE + "\n");
}

// Without anything replaced, the injection runs on the platform's calls, and its pause is a
// sleep on the clock: nothing is typed until the clock has moved past it.
TEST_F(TypingCases, DefaultOperationsTypeThroughThePlatform) {
    std::atomic<double> guard{0.0};
    auto outcome = std::async(std::launch::async, [&] {
        return type_code_into_window(POS, CODE, guard, InjectionOps{});
    });
    ASSERT_TRUE(fake_clock::wait_for_sleepers(1));
    EXPECT_EQ(fake::focused(), POS);
    EXPECT_EQ(fake::typed(), "");
    fake_clock::advance(FOCUS_PAUSE);
    EXPECT_EQ(outcome.get(), Injection::Typed);
    EXPECT_EQ(fake::typed(), CODE + "\n");
    EXPECT_DOUBLE_EQ(guard.load(), monotonic_seconds() + GUARD_END);
}

// On its own thread: one injection at a time; the slot is free again at the end.
TEST_F(TypingCases, OneInjectionAtATime) {
    InjectionSlot slot;
    std::atomic<double> guard{0.0};
    fake::hold_modifier(true);  // keeps the first one waiting, on the clock
    ASSERT_TRUE(start_typing_code_into_window(POS, CODE, guard, slot));
    EXPECT_TRUE(slot.busy());
    EXPECT_FALSE(start_typing_code_into_window(POS, "999999", guard, slot));
    // Past the pause, into the modifier's wait.
    ASSERT_TRUE(fake_clock::wait_for_sleepers(1));
    fake_clock::advance(FOCUS_PAUSE);
    ASSERT_TRUE(fake_clock::wait_for_sleepers(1));
    EXPECT_TRUE(slot.busy());
    fake::hold_modifier(false);
    fake_clock::advance(MODIFIER_POLL);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (slot.busy() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_FALSE(slot.busy());
    EXPECT_EQ(fake::typed(), CODE + "\n");
    EXPECT_TRUE(start_typing_code_into_window(0, CODE, guard, slot)) << "the slot is free again";
    while (slot.busy() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// A companion code of 3,000 digits types for 3 s: the program's own keys come back through the
// hook all that time, and none of them may become a scan, in diagnostic mode or not.
TEST_F(TypingCases, TheGuardCoversAWholeLongCode) {
    std::atomic<double> guard{monotonic_seconds() + GUARD_CLICK};  // the click
    ScanDetector detector(monotonic_seconds, guard);
    std::vector<std::string> codes;
    ASSERT_TRUE(install_keyboard_hook(
        [&](const KeyEvent& e) {
            detector.on_key(e);
            // The tick, as often as the keys come.
            detector.flush_on_silence();
            for (std::string code; detector.next_code(code);) codes.push_back(code);
        },
        nullptr));
    fake::set_typing_time(0.001);
    const std::string long_code(3000, '7');
    EXPECT_EQ(type_code_into_window(POS, long_code, guard, fake_ops()), Injection::Typed);
    EXPECT_EQ(fake::typed(), long_code + "\n");
    EXPECT_TRUE(codes.empty()) << codes.size() << " of our own codes heard";
    // 0.3 s after the Enter the keyboard is heard again.
    fake_clock::advance(GUARD_END);
    fake::set_typing_time(0.0);
    ASSERT_TRUE(fake::scan("7891000100103"));
    EXPECT_EQ(codes, std::vector<std::string>{"7891000100103"});
}

}  // namespace
}  // namespace brivatag
