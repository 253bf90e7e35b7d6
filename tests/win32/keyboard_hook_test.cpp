// The keyboard hook with real input: keys injected with SendInput reach the hook, which reads what
// they type; a burst of them becomes a code in the scan detector. The hook is installed once for
// the whole run, as in the program.

#include <gtest/gtest.h>

#include <windows.h>  // NOMINMAX and WIN32_LEAN_AND_MEAN come from the build

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/scan_detector.h"
#include "platform/platform.h"
#include "platform/win32/key_names.h"
#include "platform/win32/keyboard_hook.h"

namespace brivatag {
namespace {

using namespace std::chrono_literals;

struct Event {
    std::string kind, text;
    bool enter = false;
};

// What the hook delivered, and a scan detector that is fed the same events.
class Listener {
  public:
    void receive(const KeyEvent& e) {
        if (ScanDetector* d = detector.load()) d->on_key(e);
        int presses = 0;
        {
            std::lock_guard lk(mu_);
            const bool press = e.action == KeyAction::Press;
            events_.push_back({press ? "down" : "up", std::string(e.text), e.enter});
            if (press) presses = ++presses_;
        }
        cv_.notify_all();
        // A loaded machine: the hook's thread stops for a while after the n-th press.
        if (presses != 0 && presses == stall_after.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(stall_ms.load()));
    }
    void clear() {
        std::lock_guard lk(mu_);
        events_.clear();
        presses_ = 0;
    }
    // Waits until `n` events have come (or 10 s), then a little longer so that extra ones show.
    std::vector<Event> wait_for(std::size_t n) {
        std::unique_lock lk(mu_);
        cv_.wait_for(lk, 10s, [&] { return events_.size() >= n; });
        cv_.wait_for(lk, 100ms, [&] { return events_.size() > n; });
        return events_;
    }

    std::atomic<ScanDetector*> detector{nullptr};
    std::atomic<int> stall_after{0};  // 0: never
    std::atomic<int> stall_ms{0};

  private:
    std::mutex mu_;
    std::condition_variable cv_;
    std::vector<Event> events_;
    int presses_ = 0;
};

Listener g_listener;

class HookEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(install_keyboard_hook([](const KeyEvent& e) { g_listener.receive(e); }, &error))
            << error;
    }
};
const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new HookEnvironment);

INPUT key(WORD vk, DWORD flags = 0, WORD scan = 0) {
    INPUT in{};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = vk;
    in.ki.wScan = scan;
    in.ki.dwFlags = flags;
    return in;
}
INPUT released(WORD vk, DWORD flags = 0) {
    return key(vk, flags | KEYEVENTF_KEYUP);
}
INPUT character(wchar_t c, bool up = false) {
    return key(0, KEYEVENTF_UNICODE | (up ? KEYEVENTF_KEYUP : 0), static_cast<WORD>(c));
}

void send(std::vector<INPUT> events) {
    ASSERT_EQ(SendInput(static_cast<UINT>(events.size()), events.data(), sizeof(INPUT)),
              events.size());
}

// "enter" in an expectation stands for an Enter press, which types nothing.
constexpr const char* ENTER = "enter";

struct Case {
    const char* what;
    std::vector<INPUT> events;
    std::vector<std::string> presses_down;  // what the key presses type, in order
};

class Typing : public ::testing::TestWithParam<Case> {};

TEST_P(Typing, HookReadsWhatInjectedKeysType) {
    const Case& c = GetParam();
    g_listener.clear();
    send(c.events);
    const std::vector<Event> seen = g_listener.wait_for(c.events.size());
    ASSERT_EQ(seen.size(), c.events.size()) << c.what;

    std::vector<std::string> presses_down;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        const bool up = (c.events[i].ki.dwFlags & KEYEVENTF_KEYUP) != 0;
        EXPECT_EQ(seen[i].kind, up ? "up" : "down") << c.what << ", event " << i;
        if (up) {
            EXPECT_EQ(seen[i].text, "") << c.what << ": a release types nothing, event " << i;
        } else {
            presses_down.push_back(seen[i].enter ? ENTER : seen[i].text);
        }
    }
    EXPECT_EQ(presses_down, c.presses_down) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Keys, Typing,
    ::testing::Values(
        Case{"a letter alone is lower case", {key('A'), released('A')}, {"a"}},
        Case{"Shift held makes it upper case",
             {key(VK_SHIFT), key('A'), released('A'), released(VK_SHIFT)},
             {"", "A"}},
        Case{"after Shift is released it is lower case again",
             {key(VK_SHIFT), released(VK_SHIFT), key('B'), released('B')},
             {"", "b"}},
        Case{"right Shift too",
             {key(VK_RSHIFT), key('Q'), released('Q'), released(VK_RSHIFT)},
             {"", "Q"}},
        Case{"digits",
             {key('0'), released('0'), key('5'), released('5'), key('9'), released('9')},
             {"0", "5", "9"}},
        Case{"a shifted digit gives its symbol",
             {key(VK_SHIFT), key('1'), released('1'), released(VK_SHIFT)},
             {"", "!"}},
        Case{"a key under Ctrl types nothing",
             {key(VK_CONTROL), key('C'), released('C'), released(VK_CONTROL), key('C'),
              released('C')},
             {"", "", "c"}},
        Case{"keypad digits", {key(VK_NUMPAD7), released(VK_NUMPAD7)}, {"7"}},
        Case{"Enter and keypad Enter",
             {key(VK_RETURN), released(VK_RETURN), key(VK_RETURN, KEYEVENTF_EXTENDEDKEY),
              released(VK_RETURN, KEYEVENTF_EXTENDEDKEY)},
             {ENTER, ENTER}},
        Case{"symbols type themselves; Tab, Backspace, Escape, F1 and Ctrl nothing",
             {key(VK_OEM_MINUS), released(VK_OEM_MINUS), key(VK_SPACE), released(VK_SPACE),
              key(VK_TAB), released(VK_TAB), key(VK_BACK), released(VK_BACK), key(VK_ESCAPE),
              released(VK_ESCAPE), key(VK_F1), released(VK_F1), key(VK_CONTROL),
              released(VK_CONTROL)},
             {"-", " ", "", "", "", "", ""}},
        Case{"character events carry their character",
             {character(L'\u00e7'), character(L'\u00e7', true), character(L'X'),
              character(L'X', true), character(L'4'), character(L'4', true)},
             {"\u00e7", "X", "4"}},
        Case{"character events of symbols",
             {character(L'\u20ac'), character(L'\u20ac', true), character(L'-'),
              character(L'-', true)},
             {"\u20ac", "-"}},
        Case{"a character beyond the BMP, in two halves",
             {character(0xD835), character(0xD835, true), character(0xDC00),
              character(0xDC00, true)},
             {"", "\U0001D400"}}));

// Caps Lock is a toggle: each test turns it on and always off again.
class CapsNames : public ::testing::Test {
  protected:
    void SetUp() override {
        g_listener.clear();
        send({key(VK_CAPITAL), released(VK_CAPITAL)});
        g_listener.wait_for(2);  // so that they cannot arrive after a test clears the list
    }
    void TearDown() override { send({key(VK_CAPITAL), released(VK_CAPITAL)}); }
};

TEST_F(CapsNames, UpperCasesLettersAndShiftUndoesIt) {
    g_listener.clear();
    send({key('A'), released('A'), key('1'), released('1'), key(VK_SHIFT), key('B'), released('B'),
          released(VK_SHIFT)});
    const std::vector<Event> seen = g_listener.wait_for(8);
    ASSERT_EQ(seen.size(), 8u);
    EXPECT_EQ(seen[0].text, "A");
    EXPECT_EQ(seen[2].text, "1") << "Caps Lock does not shift digits";
    EXPECT_EQ(seen[5].text, "b");
}

// Long after the Caps Lock press the hook goes by what the system reports.
TEST_F(CapsNames, StateFromTheSystemLater) {
    std::this_thread::sleep_for(std::chrono::milliseconds(win32::Modifier::RECENT_MS + 100));
    g_listener.clear();
    send({key('C'), released('C')});
    const std::vector<Event> seen = g_listener.wait_for(2);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].text, "C");
}

// A burst that the program itself would see: the synthesiser types it, the hook names it, the
// detector on the real clock makes it a code.
class Burst : public ::testing::Test {
  protected:
    void SetUp() override { g_listener.detector = &detector; }
    void TearDown() override { g_listener.detector = nullptr; }

    std::vector<std::string> codes() {
        std::vector<std::string> out;
        std::string c;
        while (detector.next_code(c)) out.push_back(c);
        return out;
    }

    std::atomic<double> guard{0.0};
    std::atomic<double> ahead{0.0};  // lets a test step past a silence without waiting it out
    ScanDetector detector{[this] { return monotonic_seconds() + ahead; }, guard};
};

TEST_F(Burst, TypedCodeAndEnterBecomeOneCode) {
    g_listener.clear();
    ASSERT_TRUE(type_text("7891000100103"));
    ASSERT_TRUE(press_enter());
    g_listener.wait_for(2 * 14);
    EXPECT_EQ(codes(), std::vector<std::string>{"7891000100103"});
}

TEST_F(Burst, KeysOfTheLayoutWithShiftAndSilence) {
    g_listener.clear();
    std::vector<INPUT> events;
    for (WORD vk : {'4', '0', '2', '6'}) {
        events.push_back(key(vk));
        events.push_back(released(vk));
    }
    // A hyphen in the middle is skipped; Shift makes the letters upper case.
    events.push_back(key(VK_OEM_MINUS));
    events.push_back(released(VK_OEM_MINUS));
    events.push_back(key(VK_SHIFT));
    for (WORD vk : {'X', 'Y'}) {
        events.push_back(key(vk));
        events.push_back(released(vk));
    }
    events.push_back(released(VK_SHIFT));
    send(events);
    g_listener.wait_for(events.size());
    EXPECT_TRUE(codes().empty()) << "no Enter: nothing before the silence";
    ahead = BURST_END + 0.05;
    detector.flush_on_silence();
    EXPECT_EQ(codes(), std::vector<std::string>{"4026XY"});
}

TEST_F(Burst, InjectionGuardKeepsTheSynthesisersKeysOut) {
    guard = monotonic_seconds() + 5.0;
    g_listener.clear();
    ASSERT_TRUE(type_text("123456"));
    ASSERT_TRUE(press_enter());
    g_listener.wait_for(2 * 7);
    EXPECT_TRUE(codes().empty());
}

// A scanner in Alt+keypad mode: for each character Alt held, its code on the keypad, Alt released.
std::vector<INPUT> alt_keypad(const std::vector<std::string>& codes) {
    std::vector<INPUT> events;
    for (const std::string& code : codes) {
        events.push_back(key(VK_LMENU));
        for (char d : code) {
            const WORD vk = static_cast<WORD>(VK_NUMPAD0 + (d - '0'));
            events.push_back(key(vk));
            events.push_back(released(vk));
        }
        events.push_back(released(VK_LMENU));
    }
    return events;
}

TEST_F(Burst, AltKeypadScanBecomesTheCodeOfItsCharacters) {
    g_listener.clear();
    // ANSI codes (leading 0), OEM codes and one past 255, mixed: all of them ASCII digits.
    std::vector<INPUT> events = alt_keypad({"0055", "56", "0057", "305", "048", "0048"});
    events.push_back(key(VK_RETURN));
    events.push_back(released(VK_RETURN));
    send(events);
    g_listener.wait_for(events.size());
    EXPECT_EQ(codes(), std::vector<std::string>{"789100"});
}

struct Stall {
    const char* what;
    std::string keys;
    DWORD every_ms;  // between the stamps of two key presses
    int after;       // the hook's thread stops after this press...
    int stall_ms;    // ... for this long
    std::vector<std::string> codes;
};

// Each key carries its stamp (KBDLLHOOKSTRUCT.time, set here through SendInput): a stopped hook
// thread neither splits a scan nor makes a scan of slow keys that it then gets all at once.
TEST_F(Burst, KeysAreTimedByTheirStampsNotByWhenTheHookRan) {
    const Stall cases[] = {
        {"a scan, the hook stopped for 150 ms after its fifth key",
         "7891000100103",
         15,
         5,
         150,
         {"7891000100103"}},
        {"keys stamped 200 ms apart, delivered at once", "1234567", 200, 0, 0, {}},
    };
    for (const Stall& c : cases) {
        SCOPED_TRACE(c.what);
        g_listener.clear();
        g_listener.stall_ms = c.stall_ms;
        g_listener.stall_after = c.after;
        // Stamps in the past, as of keys pressed before their hook ran.
        const DWORD start = GetTickCount() - static_cast<DWORD>(c.keys.size() + 2) * c.every_ms;
        std::vector<INPUT> events;
        DWORD when = start;
        for (char ch : c.keys) {
            INPUT down = key(static_cast<WORD>(ch)), up = released(static_cast<WORD>(ch));
            down.ki.time = up.ki.time = when;
            events.push_back(down);
            events.push_back(up);
            when += c.every_ms;
        }
        INPUT enter = key(VK_RETURN), enter_up = released(VK_RETURN);
        enter.ki.time = enter_up.ki.time = when;
        events.push_back(enter);
        events.push_back(enter_up);
        send(events);
        g_listener.wait_for(events.size());
        g_listener.stall_after = 0;
        EXPECT_EQ(codes(), c.codes);
    }
}

TEST(Watchdog, ReinstalledHookStillHearsEveryKeyOnce) {
    const int before = win32::hook_installations();
    ASSERT_TRUE(win32::request_reinstall());
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (win32::hook_installations() == before && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    ASSERT_GT(win32::hook_installations(), before);

    g_listener.clear();
    send({key('K'), released('K')});
    const std::vector<Event> seen = g_listener.wait_for(2);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].text, "k");
}

TEST(Hook, InstalledOnlyOnce) {
    std::string error;
    EXPECT_FALSE(install_keyboard_hook([](const KeyEvent&) {}, &error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace brivatag
