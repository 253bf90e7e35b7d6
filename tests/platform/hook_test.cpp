// The keyboard hook on a private X server, fed by xdotool: what reaches the callback, and what
// each key types.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/scan_detector.h"
#include "platform/platform.h"
#include "tests/support/x_session.h"

// After the rest: Xlib's macros (None, Bool) break gtest's headers.
#include <X11/XKBlib.h>

namespace brivatag {
namespace {

using namespace std::chrono_literals;

struct Event {
    std::string kind;  // "down" or "up"
    std::string text;
    bool enter = false;
    bool operator==(const Event&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Event& e) {
    return os << e.kind << ":\"" << e.text << "\"" << (e.enter ? ":enter" : "");
}

class Hook : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        session_ = new XSession();
        ASSERT_TRUE(session_->ok());
        std::string error;
        ASSERT_TRUE(install_keyboard_hook(
            [](const KeyEvent& e) {
                // The detector first: once an event is listed, the detector is done with it.
                if (ScanDetector* d = detector_.load()) d->on_key(e);
                std::size_t presses = 0;
                {
                    std::lock_guard lock(mutex_);
                    const bool press = e.action == KeyAction::Press;
                    events_.push_back({press ? "down" : "up", std::string(e.text), e.enter});
                    presses = static_cast<std::size_t>(
                        std::count_if(events_.begin(), events_.end(),
                                      [](const Event& v) { return v.kind == "down"; }));
                    if (press && e.text == failing_key_)
                        throw std::runtime_error("the callback failed");
                }
                // A loaded machine: this thread stops for a while after the n-th press.
                if (e.action == KeyAction::Press && presses == stall_after_.load())
                    std::this_thread::sleep_for(std::chrono::milliseconds(stall_ms_.load()));
            },
            &error))
            << error;
    }
    static void TearDownTestSuite() { delete session_; }

    void SetUp() override {
        keyboard(true);
        stall_after_ = 0;
        detector_ = nullptr;
        std::lock_guard lock(mutex_);
        events_.clear();
        failing_key_.clear();
    }
    void TearDown() override { detector_ = nullptr; }

    // The server's auto-repeat: on or off, with a 300 ms delay and 30 repeats a second (as
    // `xset r rate 300 30` would set it).
    static void keyboard(bool repeats) {
        Display* dpy = XOpenDisplay(nullptr);
        ASSERT_NE(dpy, nullptr);
        XkbSetAutoRepeatRate(dpy, XkbUseCoreKbd, 300, 1000 / 30);
        if (repeats)
            XAutoRepeatOn(dpy);
        else
            XAutoRepeatOff(dpy);
        XSync(dpy, False);
        XCloseDisplay(dpy);
    }

    // Runs an xdotool script that lets go of `releases` keys, and waits for those releases.
    std::vector<std::string> hold(const std::vector<std::string>& args, std::size_t releases) {
        std::vector<std::string> argv{"xdotool"};
        argv.insert(argv.end(), args.begin(), args.end());
        session_->run(argv);
        EXPECT_TRUE(wait_until([&] { return names("up").size() >= releases; }, 10s));
        return presses();
    }

    // Runs xdotool and waits until `n` key presses have come through.
    std::vector<Event> xdotool(const std::vector<std::string>& args, std::size_t n) {
        std::vector<std::string> argv{"xdotool"};
        argv.insert(argv.end(), args.begin(), args.end());
        session_->run(argv);
        wait_until([&] { return presses().size() >= n; }, 10s);
        // Releases trail their presses; give the last one the same chance.
        wait_until([&] { return everyone().size() >= 2 * n; }, 2s);
        return everyone();
    }

    static std::vector<Event> everyone() {
        std::lock_guard lock(mutex_);
        return events_;
    }
    static std::vector<std::string> names(const char* kind) {
        std::vector<std::string> n;
        for (const Event& e : everyone())
            if (e.kind == kind) n.push_back(e.text);
        return n;
    }
    static std::vector<std::string> presses() { return names("down"); }

    static XSession* session_;
    static std::mutex mutex_;
    static std::vector<Event> events_;
    static std::string failing_key_;  // the callback throws after recording this key's events
    static std::atomic<std::size_t> stall_after_;  // 0: never
    static std::atomic<int> stall_ms_;
    static std::atomic<ScanDetector*> detector_;
};

XSession* Hook::session_ = nullptr;
std::mutex Hook::mutex_;
std::vector<Event> Hook::events_;
std::string Hook::failing_key_;
std::atomic<std::size_t> Hook::stall_after_{0};
std::atomic<int> Hook::stall_ms_{0};
std::atomic<ScanDetector*> Hook::detector_{nullptr};

TEST_F(Hook, TypedLettersAndDigitsArriveAsThemselvesAndTheirReleasesTypeNothing) {
    auto events = xdotool({"type", "--delay", "30", "ab19"}, 4);
    std::vector<Event> expected;
    for (const char* c : {"a", "b", "1", "9"}) {
        expected.push_back({"down", c});
        expected.push_back({"up", ""});
    }
    EXPECT_EQ(events, expected);
}

struct Typing {
    const char* what;
    std::vector<std::string> keys;   // xdotool key arguments, pressed in turn
    std::vector<std::string> texts;  // what each press types
};

TEST_F(Hook, EachPressTypesWhatTheLayoutAndTheModifiersGive) {
    const Typing cases[] = {
        {"Shift and Caps Lock type nothing themselves and change the case",
         {"Shift_L+a", "b", "Caps_Lock", "a", "Caps_Lock", "a"},
         {"", "A", "b", "", "A", "", "a"}},
        // KP_Home is the keypad's 7 key on its first level.
        {"keypad digits need NumLock",
         {"KP_Home", "Num_Lock", "KP_Home", "Num_Lock"},
         {"", "", "7", ""}},
        {"symbols type themselves, keys that act type nothing",
         {"minus", "space", "period", "Tab", "BackSpace", "F5", "Escape", "Delete"},
         {"-", " ", ".", "", "", "", "", ""}},
        {"a key under Ctrl is a shortcut", {"ctrl+c", "ctrl+1"}, {"", "", "", ""}},
        // xdotool maps these on a spare keycode for the moment of the press; the hook must
        // follow the keymap change.
        {"keys outside the keymap type what they produce", {"ccedilla", "EuroSign"}, {"ç", "€"}},
    };
    for (const Typing& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        std::vector<std::string> args{"key", "--delay", "60"};
        args.insert(args.end(), c.keys.begin(), c.keys.end());
        xdotool(args, c.texts.size());
        EXPECT_EQ(presses(), c.texts);
    }
}

TEST_F(Hook, BothEntersAreEnterOnPressAndRelease) {
    auto events = xdotool({"key", "--delay", "30", "Return", "KP_Enter", "a"}, 3);
    EXPECT_EQ(events, (std::vector<Event>{{"down", "", true},
                                          {"up", "", true},
                                          {"down", "", true},
                                          {"up", "", true},
                                          {"down", "a", false},
                                          {"up", "", false}}));
}

TEST_F(Hook, FollowsALayoutChangeAndItsThirdLevel) {
    // On the German layout z and y swap places, ö has a key of its own and AltGr+q types @: a
    // hook still reading keys by the old keymap would say "y" and ";", and one that ignored the
    // third level "q".
    session_->run({"setxkbmap", "-display", session_->display(), "de"});
    xdotool({"key", "--delay", "60", "z", "odiaeresis", "ISO_Level3_Shift+q"}, 4);
    session_->run({"setxkbmap", "-display", session_->display(), "us"});
    EXPECT_EQ(presses(), (std::vector<std::string>{"z", "ö", "", "@"}));
}

TEST_F(Hook, AHeldKeyRepeatsAtTheKeyboardsRateUntilItsRelease) {
    auto names = hold({"keydown", "1", "sleep", "1", "keyup", "1"}, 1);
    // One press, then about (1000 - 300) / 33 repeats.
    EXPECT_GE(names.size(), 1u + 10);
    EXPECT_LE(names.size(), 1u + 30);
    EXPECT_TRUE(std::all_of(names.begin(), names.end(), [](auto& n) { return n == "1"; }));
    std::printf("held for 1 s: %zu repeats\n", names.size() - 1);
    // The release ends the repeats.
    auto after = names.size();
    EXPECT_FALSE(wait_until([&] { return presses().size() > after; }, 500ms));
    EXPECT_EQ(everyone().back(), (Event{"up", ""}));
}

TEST_F(Hook, RepeatsTypeWithTheModifiersOfTheirMoment) {
    // Shift does not repeat, nor does its press stop the held key's repeat.
    auto names = hold({"keydown", "1", "sleep", "0.6", "keydown", "Shift_L", "sleep", "0.6",
                       "keyup", "1", "keyup", "Shift_L"},
                      2);
    auto shift = std::find(names.begin(), names.end(), "");
    ASSERT_NE(shift, names.end());
    EXPECT_GE(shift - names.begin(), 5);
    EXPECT_TRUE(std::all_of(names.begin(), shift, [](auto& n) { return n == "1"; }));
    EXPECT_GE(names.end() - shift, 1 + 5);
    EXPECT_TRUE(std::all_of(shift + 1, names.end(), [](auto& n) { return n == "!"; }));
}

struct OnePress {
    const char* case_name;
    std::vector<std::string> script;
    std::string text;
    bool repeats;
};

TEST_F(Hook, SomePressesDoNotRepeat) {
    const OnePress cases[] = {
        {"a held modifier", {"keydown", "Shift_L", "sleep", "1", "keyup", "Shift_L"}, "", true},
        {"a quick tap", {"keydown", "1", "keyup", "1"}, "1", true},
        {"auto-repeat off", {"keydown", "1", "sleep", "1", "keyup", "1"}, "1", false},
    };
    for (const OnePress& c : cases) {
        SCOPED_TRACE(c.case_name);
        SetUp();
        keyboard(c.repeats);
        hold(c.script, 1);
        // Longer than the repeat delay after the release: time enough for a stray repeat.
        wait_until([] { return presses().size() > 1; }, 500ms);
        EXPECT_EQ(presses(), std::vector<std::string>{c.text});
    }
}

TEST_F(Hook, AFailureInsideTheCallbackStaysThereAndTheHookGoesOn) {
    {
        std::lock_guard lock(mutex_);
        failing_key_ = "q";
    }
    auto events = xdotool({"type", "--delay", "30", "qw"}, 2);
    EXPECT_EQ(events, (std::vector<Event>{{"down", "q"}, {"up", ""}, {"down", "w"}, {"up", ""}}));
}

struct Stall {
    const char* what;
    std::string keys;
    int delay_ms;       // between two key presses
    std::size_t after;  // the hook's thread stops after this press...
    int stall_ms;       // ... for this long
    std::vector<std::string> codes;
};

// Keys are timed by the server's stamps, so a stopped hook thread neither splits a scan nor
// makes a scan of a person's slow keys that it delivers all at once.
TEST_F(Hook, KeysAreTimedByWhenTheyWerePressedNotByWhenTheHookRan) {
    const Stall cases[] = {
        {"a scan, the hook stopped for 150 ms after its fifth key",
         "7891000100103",
         15,
         5,
         150,
         {"7891000100103"}},
        {"keys 200 ms apart, the hook stopped until all are in", "1234567", 200, 1, 1800, {}},
    };
    for (const Stall& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        std::atomic<double> guard{0.0};
        ScanDetector detector(monotonic_seconds, guard);
        detector_ = &detector;
        stall_ms_ = c.stall_ms;
        stall_after_ = c.after;
        std::vector<std::string> argv{"xdotool", "key", "--delay", std::to_string(c.delay_ms)};
        for (char k : c.keys) argv.emplace_back(1, k);
        argv.emplace_back("Return");
        session_->run(argv);
        EXPECT_TRUE(wait_until(
            [&] {
                auto t = everyone();
                return std::find(t.begin(), t.end(), Event{"up", "", true}) != t.end();
            },
            10s));
        detector_ = nullptr;
        std::vector<std::string> codes;
        std::string code;
        while (detector.next_code(code)) codes.push_back(code);
        EXPECT_EQ(codes, c.codes);
    }
}

TEST_F(Hook, OnlyOneHookPerProcess) {
    std::string error;
    EXPECT_FALSE(install_keyboard_hook([](const KeyEvent&) {}, &error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace brivatag
