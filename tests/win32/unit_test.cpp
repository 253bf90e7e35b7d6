// The parts of the Windows layer that can be checked without input: the watchdog's decision, the
// modifier view, key names from characters and the order of the focus calls.

#include <gtest/gtest.h>

#include <windows.h>  // NOMINMAX and WIN32_LEAN_AND_MEAN come from the build

#include <string>
#include <vector>

#include "platform/win32/win32_internal.h"

namespace brivatag::win32 {
namespace {

struct Deafness {
    const char* case_name;
    std::uint32_t input, event, installation, now;
    bool reinstall;
};

class Watchdog : public ::testing::TestWithParam<Deafness> {};

TEST_P(Watchdog, DecidesReinstall) {
    const Deafness& s = GetParam();
    EXPECT_EQ(hook_is_deaf(s.input, s.event, s.installation, s.now), s.reinstall) << s.case_name;
}

constexpr std::uint32_t T = 100000;
constexpr std::uint32_t NEAR_WRAP = 0xFFFFFF00u;  // GetTickCount about to wrap

INSTANTIATE_TEST_SUITE_P(
    Cases, Watchdog,
    ::testing::Values(
        Deafness{"the hook saw the last input", T, T, T - 60000, T + 500, false},
        Deafness{"input 1 s after the hook's event: not yet", T + 1000, T, T - 60000, T + 1200,
                 false},
        Deafness{"input well after the hook's event", T + 1500, T, T - 60000, T + 1600, true},
        Deafness{"no input since the hook's event, however long", T, T, T - 60000, T + 600000,
                 false},
        Deafness{"deaf, but reinstalled 4 s ago: wait", T + 5000, T, T + 1000, T + 5000, false},
        Deafness{"deaf, reinstalled 5 s ago", T + 6000, T, T + 1000, T + 6000, true},
        Deafness{"input before the last reinstall counts as seen", T + 3000, T, T + 3500, T + 9000,
                 false},
        Deafness{"input after the reinstall that the hook did not see", T + 5000, T, T + 3500,
                 T + 9000, true},
        Deafness{"across the wrap of the tick count", NEAR_WRAP + 2000, NEAR_WRAP,
                 NEAR_WRAP - 60000, NEAR_WRAP + 2100, true},
        Deafness{"across the wrap, hook heard it", NEAR_WRAP + 2000, NEAR_WRAP + 2000,
                 NEAR_WRAP - 60000, NEAR_WRAP + 2100, false}));

TEST(Modifier, OwnEventWinsWhileRecentThenTheSystem) {
    Modifier m;
    EXPECT_TRUE(m.effective(true, 50)) << "never seen: the system's view";
    m.seen(true, 1000);
    EXPECT_TRUE(m.effective(false, 1000)) << "the system has not applied the press yet";
    EXPECT_TRUE(m.effective(false, 1000 + Modifier::RECENT_MS - 1));
    EXPECT_FALSE(m.effective(false, 1000 + Modifier::RECENT_MS))
        << "a release the hook missed heals";
    m.seen(false, 0xFFFFFFF0u);
    EXPECT_FALSE(m.effective(true, 0x10)) << "recent across the wrap";
}

TEST(CharacterName, LettersAndDigitsByThemselvesAllElseLonger) {
    struct Case {
        char32_t c;
        std::string name;
    };
    for (const Case& k : std::vector<Case>{{U'a', "a"},
                                           {U'Z', "Z"},
                                           {U'7', "7"},
                                           {U'\u00e7', "\u00e7"},
                                           {U'\u00c9', "\u00c9"},
                                           {U'\u0661', "\u0661"},  // Arabic-Indic one
                                           {U'\u4e2d', "\u4e2d"},
                                           {U'-', "u+002d"},
                                           {U' ', "u+0020"},
                                           {U'\t', "u+0009"},
                                           {U'\u20ac', "u+20ac"},
                                           {U'\u00d7', "u+00d7"},
                                           {0xD83D, "u+d83d"},  // half of a pair
                                           {U'\U0001F600', "u+1f600"}}) {
        EXPECT_EQ(character_name(k.c), k.name) << static_cast<unsigned>(k.c);
    }
}

TEST(KeyNamer, CharacterEventsAndTheirHalves) {
    KeyNamer n;
    EXPECT_EQ(n.name_key(VK_PACKET, 0xE7, true, 1), "\u00e7");
    EXPECT_EQ(n.name_key(VK_PACKET, 0xE7, false, 1), "\u00e7");
    EXPECT_EQ(n.name_key(VK_PACKET, '5', true, 1), "5");
    // U+1D400 MATHEMATICAL BOLD CAPITAL A, typed as two units with their releases in between.
    EXPECT_EQ(n.name_key(VK_PACKET, 0xD835, true, 1), "u+d835");
    EXPECT_EQ(n.name_key(VK_PACKET, 0xD835, false, 1), "u+d835");
    EXPECT_EQ(n.name_key(VK_PACKET, 0xDC00, true, 1), "u+1d400");
    EXPECT_EQ(n.name_key(VK_PACKET, 0xDC00, true, 1), "u+dc00") << "a low half on its own";
    EXPECT_EQ(n.name_key(VK_RETURN, 0x1C, true, 1), "enter");
    EXPECT_EQ(n.name_key(VK_NUMPAD4, 0x4B, true, 1), "4");
}

// Records the focus calls in order, with their arguments, in place of the real ones.
std::vector<std::string> g_calls;
FocusCalls g_answers;  // what the recorders hand the calls on to

std::string h(WindowHandle w) {
    return std::to_string(w);
}

FocusCalls recorders() {
    return {
        [] {
            g_calls.push_back("GetForegroundWindow");
            return g_answers.GetForegroundWindow();
        },
        [](WindowHandle w) {
            g_calls.push_back("GetWindowThreadProcessId " + h(w));
            return g_answers.GetWindowThreadProcessId(w);
        },
        [] {
            g_calls.push_back("GetCurrentThreadId");
            return g_answers.GetCurrentThreadId();
        },
        [](std::uint32_t from, std::uint32_t to, int attach) {
            g_calls.push_back("AttachThreadInput " + std::to_string(from) + " " +
                              std::to_string(to) + " " + std::to_string(attach));
            return g_answers.AttachThreadInput(from, to, attach);
        },
        [](WindowHandle w, int command) {
            g_calls.push_back("ShowWindow " + h(w) + " " + std::to_string(command));
            return g_answers.ShowWindow(w, command);
        },
        [](WindowHandle w) {
            g_calls.push_back("SetForegroundWindow " + h(w));
            return g_answers.SetForegroundWindow(w);
        },
        [](WindowHandle w) {
            g_calls.push_back("SetFocus " + h(w));
            return g_answers.SetFocus(w);
        },
    };
}

// Fake answers: window 500 in the foreground, owned by thread 71; every other window by 72; this
// thread is 9; every call fails, which must change nothing.
FocusCalls failing_calls() {
    return {
        [] { return WindowHandle{500}; },
        [](WindowHandle w) -> std::uint32_t { return w == 500 ? 71 : 72; },
        []() -> std::uint32_t { return 9; },
        [](std::uint32_t, std::uint32_t, int) { return 0; },
        [](WindowHandle, int) { return 0; },
        [](WindowHandle) { return 0; },
        [](WindowHandle) { return WindowHandle{0}; },
    };
}

class Focus : public ::testing::Test {
  protected:
    void SetUp() override {
        g_calls.clear();
        focus_calls() = recorders();
    }
    void TearDown() override { focus_calls() = real_focus_calls(); }
};

TEST_F(Focus, ElevenCallsInOrderEvenWhenEachFails) {
    g_answers = failing_calls();
    _focar_janela(1234);
    EXPECT_EQ(g_calls, (std::vector<std::string>{
                           "GetForegroundWindow",
                           "GetWindowThreadProcessId 500",
                           "GetWindowThreadProcessId 1234",
                           "GetCurrentThreadId",
                           "AttachThreadInput 9 71 1",
                           "AttachThreadInput 9 72 1",
                           "ShowWindow 1234 9",
                           "SetForegroundWindow 1234",
                           "SetFocus 1234",
                           "AttachThreadInput 9 71 0",
                           "AttachThreadInput 9 72 0",
                       }));
}

TEST_F(Focus, NullHandleMakesNoCall) {
    g_answers = failing_calls();
    _focar_janela(0);
    EXPECT_TRUE(g_calls.empty());
}

TEST_F(Focus, ClosedWindowStillGetsAllElevenRealCalls) {
    g_answers = real_focus_calls();
    HWND window = CreateWindowExW(0, L"STATIC", L"closed", WS_OVERLAPPED, 0, 0, 10, 10, nullptr,
                                  nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    const auto closed = reinterpret_cast<WindowHandle>(window);
    ASSERT_TRUE(DestroyWindow(window));
    _focar_janela(closed);
    ASSERT_EQ(g_calls.size(), 11u);
    EXPECT_EQ(g_calls[2], "GetWindowThreadProcessId " + h(closed));
    EXPECT_EQ(g_calls[6], "ShowWindow " + h(closed) + " 9");
    EXPECT_EQ(g_calls[10].rfind("AttachThreadInput ", 0), 0u);
}

}  // namespace
}  // namespace brivatag::win32
