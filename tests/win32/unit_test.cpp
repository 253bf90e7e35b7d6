// The parts of the Windows layer that can be checked without input: the watchdog's decision, the
// modifier view, what keys type under a layout, Alt+keypad sequences and the order of the focus
// calls.

#include <gtest/gtest.h>

#include <windows.h>  // NOMINMAX and WIN32_LEAN_AND_MEAN come from the build

#include <algorithm>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/win32/alt_keypad.h"
#include "platform/win32/focus.h"
#include "platform/win32/key_names.h"
#include "platform/win32/keyboard_hook.h"

namespace brivatag::win32 {
namespace {

// Feeds made-up keys, tick counts and window handles straight to the code behind the hook and the
// focus calls, and compares what comes back. The steps of an Alt+keypad code are tested alone
// first, from digit to value to character; then KeyNamer, which carries state from one event to
// the next, gets whole sequences. The layout tests do ask the system, so they probe it first and
// skip what it cannot answer. The focus tests replace a shared table of calls with recorders and
// must put the real one back afterwards.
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

// The rows are offsets from this base. It is larger than 60000, so T - 60000, the old installation
// in the first rows, is 40000 and does not wrap by accident.
constexpr std::uint32_t T = 100000;
// The counter is 256 ticks from restarting at 0, so NEAR_WRAP + 2000 is 1744. Taken as an unsigned
// difference, 1744 - NEAR_WRAP is 2000 again, while a plain comparison would put the input before
// the event.
constexpr std::uint32_t NEAR_WRAP = 0xFFFFFF00u;  // GetTickCount about to wrap

// Input must be well past both the hook's last event and its last installation, and the
// installation itself must be old enough. With the event at T, input at T + 1000 is let pass and
// input at T + 1500 is not. With an installation at T + 1000, a check at T + 5000 still waits and
// one at T + 6000 does not, so a hook that stays deaf is not reinstalled on every check.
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
    // The hook hears a key before the system's state changes, so its own record wins at first. It
    // holds for RECENT_MS ticks from 1000; at exactly 1000 + RECENT_MS the system decides again,
    // so a missed release cannot leave the modifier stuck.
    m.seen(true, 1000);
    EXPECT_TRUE(m.effective(false, 1000)) << "the system has not applied the press yet";
    EXPECT_TRUE(m.effective(false, 1000 + Modifier::RECENT_MS - 1));
    EXPECT_FALSE(m.effective(false, 1000 + Modifier::RECENT_MS))
        << "a release the hook missed heals";
    // The age is 0x10 - 0xFFFFFFF0 = 0x20, or 32 ticks, in unsigned arithmetic, so this release
    // hides the system's true.
    m.seen(false, 0xFFFFFFF0u);
    EXPECT_FALSE(m.effective(true, 0x10)) << "recent across the wrap";
}

// Dropping works by character, not by string: a low half without its partner goes, while the x
// after it stays. A lone half cannot be kept, because UTF-8 has no valid form for it.
TEST(TypedText, ControlCharactersAndLoneHalvesTypeNothing) {
    struct Case {
        std::wstring units;
        std::string text;
    };
    for (const Case& k : std::vector<Case>{
             {L"a", "a"},
             {L"\u00e7", "\u00e7"},
             {L"-", "-"},
             {L" ", " "},
             {L"\u20ac", "\u20ac"},
             {L"\u0661", "\u0661"},                                           // Arabic-Indic one
             {std::wstring{wchar_t(0xD835), wchar_t(0xDC00)}, "\U0001D400"},  // a pair
             {std::wstring{wchar_t(0xD835)}, ""},                             // half of a pair
             {std::wstring{wchar_t(0xDC00), L'x'}, "x"},                      // a low half first
             {L"\t", ""},
             {L"\r", ""},
             {L"\x1b", ""},
             {std::wstring{wchar_t(0x01)}, ""},  // Ctrl+A
             {L"\x7f", ""},
             {L"\u00b4x", "\u00b4x"},  // a dead key that found no partner: both characters
         }) {
        EXPECT_EQ(typed_text(k.units), k.text) << k.text;
    }
}

TEST(KeyNamer, CharacterEventsTypeOnTheirPressAndPairsAtTheirSecondHalf) {
    // Shared by all the calls below, whose order is part of the test: the half that one call reads
    // is completed by a later one.
    KeyNamer n;
    // Returns a string of its own, so the comparisons do not depend on how long the result of read
    // stays valid.
    const auto text = [&n](std::uint32_t unit, bool is_down) {
        return std::string(n.read({VK_PACKET, unit, false, is_down}, 1).text);
    };
    EXPECT_EQ(text(0xE7, true), "\u00e7");
    EXPECT_EQ(text(0xE7, false), "");
    EXPECT_EQ(text('5', true), "5");
    EXPECT_EQ(text('-', true), "-");
    // U+1D400 MATHEMATICAL BOLD CAPITAL A, typed as two units with their releases in between.
    EXPECT_EQ(text(0xD835, true), "");
    // The first half's release types nothing, yet must leave the half waiting. The next unit then
    // completes 0x10000 + (0xD835 - 0xD800) * 0x400 = 0x1D400.
    EXPECT_EQ(text(0xD835, false), "");
    EXPECT_EQ(text(0xDC00, true), "\U0001D400");
    // The pair has used up the waiting half, so the same unit again has nothing to join.
    EXPECT_EQ(text(0xDC00, true), "") << "a low half on its own";
    // The enter flag goes with the key, on press and release alike and with or without the
    // extended mark. A carriage return sent as a character event, two checks below, does not set
    // it.
    EXPECT_TRUE(n.read({VK_RETURN, 0x1C, false, true}, 1).enter);
    EXPECT_TRUE(n.read({VK_RETURN, 0x1C, true, false}, 1).enter) << "keypad Enter's release";
    EXPECT_FALSE(n.read({VK_PACKET, '\r', false, true}, 1).enter);
    EXPECT_EQ(n.read({VK_NUMPAD4, 0x4B, false, true}, 1).text, "4");
}

// --- Alt+keypad ------------------------------------------------------------------------------

TEST(AltKeypad, KeypadDigitsWhateverNumLock) {
    struct Case {
        std::uint32_t vk;
        bool extended;
        int digit;
    };
    // With NumLock off the keypad sends the same navigation codes as the grey block, and only the
    // extended flag tells them apart: VK_HOME without it is the keypad's 7, with it -1, meaning no
    // keypad digit.
    for (const Case& k : std::vector<Case>{
             {VK_NUMPAD0, false, 0},
             {VK_NUMPAD9, false, 9},
             {VK_INSERT, false, 0},
             {VK_END, false, 1},
             {VK_DOWN, false, 2},
             {VK_NEXT, false, 3},
             {VK_LEFT, false, 4},
             {VK_CLEAR, false, 5},
             {VK_RIGHT, false, 6},
             {VK_HOME, false, 7},
             {VK_UP, false, 8},
             {VK_PRIOR, false, 9},
             // The grey block's own keys, and keys of the main block.
             {VK_INSERT, true, -1},
             {VK_HOME, true, -1},
             {VK_UP, true, -1},
             {'7', false, -1},
             {VK_DECIMAL, false, -1},
             {VK_RETURN, false, -1},
         }) {
        EXPECT_EQ(keypad_digit(k.vk, k.extended), k.digit) << k.vk << (k.extended ? " ext" : "");
    }
}

// One Alt sequence and its outcome. The code says whether the ANSI page is meant and which byte;
// it is compared only where typed is true, so the other rows leave it empty.
struct AltSequence {
    const char* what;
    std::string digits;  // 'x': another key pressed in the middle
    bool typed;
    AltCode code;
};

TEST(AltKeypad, SequencesGiveTheirCode) {
    // A leading zero picks the page and adds nothing to the value: 0055 and 55 are both 55, the
    // one ANSI, the other OEM. Values are taken modulo 256, so 311 gives 311 - 256 = 55. The
    // eleven nines do not fit in 32 bits, so they must be reduced digit by digit; 255 is left.
    const AltSequence cases[] = {
        {"a leading zero reads the ANSI code page", "0055", true, {true, 55}},
        {"no leading zero reads the OEM code page", "55", true, {false, 55}},
        {"one digit", "7", true, {false, 7}},
        {"zero alone", "0", true, {true, 0}},
        {"values past 255 wrap modulo 256", "311", true, {false, 55}},
        {"and with a leading zero", "0311", true, {true, 55}},
        {"long codes wrap as they go", "99999999999", true, {false, 99999999999 % 256}},
        {"Alt alone types nothing", "", false, {}},
        {"another key cancels", "00x55", false, {}},
    };
    for (const AltSequence& c : cases) {
        SCOPED_TRACE(c.what);
        AltKeypad k;
        k.start();
        // In 00x55 the cancel comes in the middle, and the two digits after it must not start a
        // new code.
        for (char d : c.digits) d == 'x' ? k.cancel() : k.digit(d - '0');
        AltCode code;
        ASSERT_EQ(k.finish(code), c.typed);
        if (c.typed) {
            EXPECT_EQ(code, c.code);
        }
        // finish ends the sequence whether or not it gave a code, so a second call has nothing
        // left to type.
        EXPECT_FALSE(k.active());
        EXPECT_FALSE(k.finish(code)) << "one code per Alt";
    }
    // start was not called, so the 5 must be ignored; otherwise ordinary keypad digits would pile
    // up into a code.
    AltKeypad idle;
    idle.digit(5);
    AltCode code;
    EXPECT_FALSE(idle.finish(code)) << "digits without Alt down";
}

// A code, the ANSI and OEM code pages to read it with, and the text expected. The code's ansi flag
// picks which of the two pages applies.
struct AltCharacter {
    AltCode code;
    unsigned ansi, oem;
    std::string text;
};

TEST(AltKeypad, CodesTypeTheCharacterOfTheirCodePage) {
    // Byte 128 shows the choice of page: the euro sign in ANSI 1252, Ç in OEM 437. Low values
    // differ in kind: 1 is a glyph in the OEM page but a control character in the ANSI one, and 0
    // types nothing in either. ASCII digits sit at the same place in these pages, so 55 is "7"
    // both ways.
    for (const AltCharacter& c : std::vector<AltCharacter>{
             {{true, 55}, 1252, 850, "7"},
             {{false, 55}, 1252, 850, "7"},
             {{true, 199}, 1252, 850, "\u00c7"},   // 0199: Ç
             {{true, 231}, 1252, 437, "\u00e7"},   // 0231: ç
             {{true, 128}, 1252, 437, "\u20ac"},   // 0128: €
             {{false, 128}, 1252, 437, "\u00c7"},  // 128: Ç in both OEM pages
             {{false, 128}, 1252, 850, "\u00c7"},
             {{false, 135}, 1252, 437, "\u00e7"},  // 135: ç
             {{false, 155}, 1252, 437, "\u00a2"},  // 155: ¢ in 437...
             {{false, 155}, 1252, 850, "\u00f8"},  // ... ø in 850
             {{false, 1}, 1252, 437, "\u263a"},    // 1: the smiley glyph
             {{true, 1}, 1252, 437, ""},           // 01: a control character
             {{true, 9}, 1252, 437, ""},           // 09: Tab acts, it does not type
             {{true, 0}, 1252, 437, ""},
             {{false, 0}, 1252, 437, ""},
         }) {
        // On failure the code is printed as it would be keyed, with a 0 in front for ANSI; the
        // cast prints the byte as a number, not as a character.
        EXPECT_EQ(alt_code_text(c.code, c.ansi, c.oem), c.text)
            << (c.code.ansi ? "0" : "") << int(c.code.byte) << " in " << c.ansi << "/" << c.oem;
    }
}

// A scanner in Alt+keypad mode, as the hook reads it: each character is Alt down, keypad digits
// down and up, Alt up; the character comes with Alt's release.
struct AltKeys {
    const char* what;
    std::vector<RawKey> keys;
    std::vector<std::string> texts;  // what each event types
};

// The second field carries the unit of a character event; these sequences use ordinary keys, so it
// stays 0.
RawKey down(std::uint32_t vk, bool extended = false) {
    return {vk, 0, extended, true};
}
RawKey up(std::uint32_t vk, bool extended = false) {
    return {vk, 0, extended, false};
}

TEST(KeyNamer, AltKeypadSequencesTypeOnAltsRelease) {
    // A held Alt sends repeated presses, which must not begin a new sequence: with a repeat
    // between the two fives the code is still 55, a "7", while starting again would leave 5, the
    // club glyph of the last row. Only the presses of digits count, so the 0199 row can do without
    // releases. Ctrl together with Alt is AltGr, which picks characters of the layout, so no code
    // is built.
    const AltKeys cases[] = {
        {"Alt+0055 with NumLock on",
         {down(VK_LMENU), down(VK_NUMPAD0), up(VK_NUMPAD0), down(VK_NUMPAD0), up(VK_NUMPAD0),
          down(VK_NUMPAD5), up(VK_NUMPAD5), down(VK_NUMPAD5), up(VK_NUMPAD5), up(VK_LMENU)},
         {"", "", "", "", "", "", "", "", "", "7"}},
        {"Alt+55 with NumLock off, Alt's own repeats in between",
         {down(VK_MENU), down(VK_MENU), down(VK_CLEAR), up(VK_CLEAR), down(VK_MENU), down(VK_CLEAR),
          up(VK_CLEAR), up(VK_MENU)},
         {"", "", "", "", "", "", "", "7"}},
        {"Alt+0199 by the right Alt",
         {down(VK_RMENU), down(VK_NUMPAD0), down(VK_NUMPAD1), down(VK_NUMPAD9), down(VK_NUMPAD9),
          up(VK_RMENU)},
         {"", "", "", "", "", "\u00c7"}},
        {"the grey block's arrows are not the keypad",
         {down(VK_LMENU), down(VK_LEFT, true), up(VK_LEFT, true), up(VK_LMENU)},
         {"", "", "", ""}},
        {"AltGr (Ctrl and Alt) composes nothing",
         {down(VK_LCONTROL), down(VK_RMENU), down(VK_NUMPAD5), down(VK_NUMPAD5), up(VK_RMENU),
          up(VK_LCONTROL)},
         {"", "", "", "", "", ""}},
        {"keypad digits after Alt's release are digits again",
         {down(VK_LMENU), down(VK_NUMPAD5), up(VK_LMENU), down(VK_NUMPAD5), up(VK_NUMPAD5)},
         {"", "", "\u2663", "5", ""}},  // 5 in the OEM page: the club glyph
    };
    for (const AltKeys& c : cases) {
        SCOPED_TRACE(c.what);
        // A new one for each row: held modifiers or a half-built code must not reach the next row.
        KeyNamer n;
        // The loop indexes texts by the position in keys, so unequal lists must stop the test
        // here.
        ASSERT_EQ(c.keys.size(), c.texts.size());
        for (std::size_t i = 0; i < c.keys.size(); ++i)
            EXPECT_EQ(n.read(c.keys[i], 100 + static_cast<std::uint32_t>(i)).text, c.texts[i])
                << "event " << i;
    }
}

// --- What keys type under a layout -----------------------------------------------------------

struct LayoutCase {
    const char* layout;  // KLID
    std::uint32_t vk;
    Modifiers held;
    std::string text;
};

// The fields are filled by position: shift, ctrl, alt, caps_lock.
constexpr Modifiers NONE{};
constexpr Modifiers SHIFT{true, false, false, false};
constexpr Modifiers CTRL{false, true, false, false};
constexpr Modifiers ALT{false, false, true, false};
// Windows reports AltGr as Ctrl and Alt held together, so both are set.
constexpr Modifiers ALTGR{false, true, true, false};
constexpr Modifiers CAPS{false, false, false, true};

// Widens the name one char at a time, which works because a KLID is made of ASCII hex digits. The
// flags do not activate the layout, so the tests pass its handle along explicitly; 0 means that
// loading failed.
std::uintptr_t load_layout(const char* klid) {
    std::wstring id(klid, klid + std::char_traits<char>::length(klid));
    return reinterpret_cast<std::uintptr_t>(LoadKeyboardLayoutW(id.c_str(), KLF_NOTELLSHELL));
}

class LayoutText : public ::testing::TestWithParam<LayoutCase> {};

// A key of each layout that types differently from US: a system that answers for every layout
// with one keymap (wine does) fails it, and the layout's cases are skipped there.
struct Probe {
    const char* layout;
    std::uint32_t vk;
    const char* text;
};
// Every layout in the table of cases needs a row here, because one without a probe counts as not
// honoured and its cases are skipped. VK_OEM_3 must give a backquote for US but ö for German, so a
// single keymap cannot pass both.
constexpr Probe PROBES[] = {{"00000409", VK_OEM_3, "`"},
                            {"00000416", VK_OEM_1, "\u00e7"},
                            {"00000407", VK_OEM_3, "\u00f6"},
                            {"0000040C", '1', "&"}};

bool layout_is_honoured(const char* klid, std::uintptr_t layout) {
    // One side is made a std::string so that the names are compared by content; two char pointers
    // would compare addresses.
    for (const Probe& p : PROBES)
        if (std::string(p.layout) == klid) return layout_text(p.vk, 0, NONE, layout) == p.text;
    return false;
}

TEST_P(LayoutText, KeyTypesWhatTheLayoutGives) {
    const LayoutCase& c = GetParam();
    const std::uintptr_t layout = load_layout(c.layout);
    // A layout that does not load is a failure; one that loads but has no effect on the
    // translation is only skipped.
    ASSERT_NE(layout, 0u) << c.layout;
    if (!layout_is_honoured(c.layout, layout))
        GTEST_SKIP() << "this system does not translate keys by layout " << c.layout;
    EXPECT_EQ(layout_text(c.vk, 0, c.held, layout), c.text)
        << c.layout << " vk " << std::hex << c.vk << " shift " << c.held.shift << " ctrl "
        << c.held.ctrl << " alt " << c.held.alt << " caps " << c.held.caps_lock;
}

// The rows show where the modifiers part ways. Caps Lock raises q and ö but leaves 1 alone, where
// Shift gives "!". On the German layout Alt alone leaves q as it is, while AltGr gives "@"; on US,
// which has no AltGr character there, AltGr+Q types nothing, just like Ctrl+Q.
INSTANTIATE_TEST_SUITE_P(
    Layouts, LayoutText,
    ::testing::Values(
        // US
        LayoutCase{"00000409", 'Q', NONE, "q"}, LayoutCase{"00000409", 'Q', SHIFT, "Q"},
        LayoutCase{"00000409", 'Q', CAPS, "Q"}, LayoutCase{"00000409", '1', SHIFT, "!"},
        LayoutCase{"00000409", '1', CAPS, "1"}, LayoutCase{"00000409", VK_OEM_MINUS, NONE, "-"},
        LayoutCase{"00000409", 'Q', CTRL, ""}, LayoutCase{"00000409", 'Q', ALTGR, ""},
        LayoutCase{"00000409", VK_TAB, NONE, ""}, LayoutCase{"00000409", VK_F5, NONE, ""},
        // Brazilian ABNT2: AltGr+Q is "/", AltGr+W "?", and ç has a key of its own.
        LayoutCase{"00000416", 'Q', NONE, "q"}, LayoutCase{"00000416", 'Q', ALTGR, "/"},
        LayoutCase{"00000416", 'W', ALTGR, "?"}, LayoutCase{"00000416", VK_OEM_1, NONE, "\u00e7"},
        LayoutCase{"00000416", VK_OEM_1, SHIFT, "\u00c7"},
        // German: AltGr+Q is "@", AltGr+E "€", AltGr+2 "²", Shift+2 '"'.
        LayoutCase{"00000407", 'Q', ALTGR, "@"}, LayoutCase{"00000407", 'E', ALTGR, "\u20ac"},
        LayoutCase{"00000407", '2', ALTGR, "\u00b2"}, LayoutCase{"00000407", '2', SHIFT, "\""},
        LayoutCase{"00000407", VK_OEM_3, CAPS, "\u00d6"}, LayoutCase{"00000407", 'Q', ALT, "q"},
        // French AZERTY: the digits need Shift.
        LayoutCase{"0000040C", '1', NONE, "&"}, LayoutCase{"0000040C", '1', SHIFT, "1"},
        LayoutCase{"0000040C", '0', ALTGR, "@"}));

// Records the focus calls in order, with their arguments, in place of the real ones.
std::vector<std::string> g_calls;
FocusCalls g_answers;  // what the recorders hand the calls on to

// Handles are written in decimal, so the expected strings can hold 500 and 1234 as they stand.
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
        [](std::uint32_t thread) {
            g_calls.push_back("GetGUIThreadFocus " + std::to_string(thread));
            return g_answers.GetGUIThreadFocus(thread);
        },
        [](WindowHandle parent, WindowHandle w) {
            g_calls.push_back("IsChild " + h(parent) + " " + h(w));
            return g_answers.IsChild(parent, w);
        },
        [](WindowHandle w) {
            g_calls.push_back("IsIconic " + h(w));
            return g_answers.IsIconic(w);
        },
        [](WindowHandle w, int command) {
            g_calls.push_back("ShowWindowAsync " + h(w) + " " + std::to_string(command));
            return g_answers.ShowWindowAsync(w, command);
        },
        [](WindowHandle w) {
            g_calls.push_back("SetForegroundWindow " + h(w));
            return g_answers.SetForegroundWindow(w);
        },
        [](WindowHandle w) {
            g_calls.push_back("SetFocus " + h(w));
            return g_answers.SetFocus(w);
        },
        [](WindowHandle w) {
            g_calls.push_back("IsWindow " + h(w));
            return g_answers.IsWindow(w);
        },
        [](WindowHandle w) {
            g_calls.push_back("IsHungAppWindow " + h(w));
            return g_answers.IsHungAppWindow(w);
        },
        [](WindowHandle w, std::uint32_t ms) {
            g_calls.push_back("SendNullMessageTimeout " + h(w) + " " + std::to_string(ms));
            return g_answers.SendNullMessageTimeout(w, ms);
        },
    };
}

// The system the fake answers describe: window 500 in the foreground, owned by thread 71; every
// other window by thread 72; this thread is 9. Window 1234 is the POS, 777 its barcode field and
// 888 a window of another program.
struct Scene {
    WindowHandle front = 500;
    WindowHandle thread_focus = 0;  // what GetGUIThreadInfo says of thread 72
    bool iconic = false;
    bool exists = true;             // IsWindow, every time
    bool closes_on_probe = false;   // IsWindow false once the message was sent
    bool system_says_hung = false;  // IsHungAppWindow
    bool answers = true;            // SendMessageTimeout
    bool calls_fail = false;        // attach, show, foreground and focus all fail
};
Scene g_scene;

FocusCalls scene_answers() {
    return {
        [] { return g_scene.front; },
        [](WindowHandle w) -> std::uint32_t { return w == 500 ? 71 : 72; },
        []() -> std::uint32_t { return 9; },
        [](std::uint32_t, std::uint32_t, int) { return g_scene.calls_fail ? 0 : 1; },
        [](std::uint32_t thread) { return thread == 72 ? g_scene.thread_focus : WindowHandle{0}; },
        [](WindowHandle parent, WindowHandle w) { return parent == 1234 && w == 777 ? 1 : 0; },
        [](WindowHandle) { return g_scene.iconic ? 1 : 0; },
        [](WindowHandle, int) { return g_scene.calls_fail ? 0 : 1; },
        [](WindowHandle) { return g_scene.calls_fail ? 0 : 1; },
        [](WindowHandle) { return WindowHandle{0}; },
        [](WindowHandle) {
            const bool sent = std::any_of(g_calls.begin(), g_calls.end(), [](const std::string& c) {
                return c.rfind("SendNull", 0) == 0;
            });
            return g_scene.exists && !(sent && g_scene.closes_on_probe) ? 1 : 0;
        },
        [](WindowHandle) { return g_scene.system_says_hung ? 1 : 0; },
        [](WindowHandle, std::uint32_t) { return g_scene.answers ? 1 : 0; },
    };
}

class Focus : public ::testing::Test {
  protected:
    void SetUp() override {
        g_calls.clear();
        g_scene = Scene{};
        g_answers = scene_answers();
        focus_calls() = recorders();
    }
    void TearDown() override { focus_calls() = real_focus_calls(); }
};

TEST_F(Focus, CallsInOrderForEachPlaceOfThePos) {
    // The calls for a window brought forward; `front_thread` owns the foreground window.
    auto behind = [](WindowHandle focus, std::vector<std::string> middle, int front_thread = 71) {
        const std::string front = std::to_string(front_thread);
        std::vector<std::string> calls = {"GetForegroundWindow", "IsIconic 1234",
                                          "GetWindowThreadProcessId 1234", "GetGUIThreadFocus 72"};
        if (focus != 1234 && focus != 0) calls.push_back("IsChild 1234 " + h(focus));
        calls.insert(calls.end(), {"GetWindowThreadProcessId " +
                                       (front_thread == 71 ? std::string("500") : "1234"),
                                   "GetCurrentThreadId", "AttachThreadInput 9 " + front + " 1",
                                   "AttachThreadInput 9 72 1"});
        calls.insert(calls.end(), middle.begin(), middle.end());
        calls.insert(calls.end(),
                     {"AttachThreadInput 9 " + front + " 0", "AttachThreadInput 9 72 0"});
        return calls;
    };
    auto plus = [](std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    struct Case {
        const char* what;
        Scene scene;
        std::vector<std::string> calls;
        bool field_seen_before = false;  // an earlier request found the focus in field 777
    } cases[] = {
        {"in front: its focus is left where it is",
         Scene{.front = 1234, .thread_focus = 777},
         {"GetForegroundWindow", "IsIconic 1234"}},
        {"in front but minimised: restored",
         Scene{.front = 1234, .thread_focus = 777, .iconic = true},
         behind(777, {"ShowWindowAsync 1234 9", "SetForegroundWindow 1234", "SetFocus 777"}, 72)},
        {"behind, its field focused: the field gets the focus back", Scene{.thread_focus = 777},
         behind(777, {"SetForegroundWindow 1234", "SetFocus 777"})},
        {"a second request, after the frame's activation took the focus: the field seen before",
         Scene{.thread_focus = 1234},
         plus(behind(777, {"SetForegroundWindow 1234", "SetFocus 777"}),
              behind(777, {"SetForegroundWindow 1234", "SetFocus 777"})),
         true},
        {"behind, the frame itself focused", Scene{.thread_focus = 1234},
         behind(1234, {"SetForegroundWindow 1234", "SetFocus 1234"})},
        {"behind, no focus known: the window's activation places it", Scene{},
         behind(0, {"SetForegroundWindow 1234"})},
        {"behind, the thread's focus in another window: not followed", Scene{.thread_focus = 888},
         behind(888, {"SetForegroundWindow 1234"})},
        {"minimised: restored without waiting on it, then focused",
         Scene{.thread_focus = 777, .iconic = true},
         behind(777, {"ShowWindowAsync 1234 9", "SetForegroundWindow 1234", "SetFocus 777"})},
        {"every call fails: each one is still made",
         Scene{.thread_focus = 777, .iconic = true, .calls_fail = true},
         behind(777, {"ShowWindowAsync 1234 9", "SetForegroundWindow 1234", "SetFocus 777"})},
    };
    for (const auto& c : cases) {
        g_calls.clear();
        forget_focused_field();
        if (c.field_seen_before) {
            g_scene = Scene{.thread_focus = 777};
            _focar_janela(1234);
        }
        g_scene = c.scene;
        _focar_janela(1234);
        EXPECT_EQ(g_calls, c.calls) << c.what;
    }
}

TEST_F(Focus, NullHandleMakesNoCall) {
    _focar_janela(0);
    EXPECT_FALSE(window_hung(0, 0.5));
    EXPECT_TRUE(g_calls.empty());
}

TEST_F(Focus, TheProbeAsksTheSystemFirstThenWaitsABoundedTime) {
    const std::vector<std::string> asks = {"IsWindow 1234", "IsHungAppWindow 1234",
                                           "SendNullMessageTimeout 1234 500"};
    struct Case {
        const char* what;
        Scene scene;
        double seconds;
        bool hung;
        std::vector<std::string> calls;
    } cases[] = {
        {"answers", Scene{}, 0.5, false, asks},
        {"a window that is gone: nothing waits on it",
         Scene{.exists = false},
         0.5,
         false,
         {"IsWindow 1234"}},
        {"the system already calls it hung: no wait",
         Scene{.system_says_hung = true},
         0.5,
         true,
         {asks[0], asks[1]}},
        {"no answer in time",
         Scene{.answers = false},
         0.5,
         true,
         {asks[0], asks[1], asks[2], "IsWindow 1234"}},
        {"closed while asked",
         Scene{.closes_on_probe = true, .answers = false},
         0.5,
         false,
         {asks[0], asks[1], asks[2], "IsWindow 1234"}},
        {"the bound in milliseconds, rounded",
         Scene{},
         0.0104,
         false,
         {asks[0], asks[1], "SendNullMessageTimeout 1234 10"}},
    };
    for (const auto& c : cases) {
        g_calls.clear();
        g_scene = c.scene;
        EXPECT_EQ(window_hung(1234, c.seconds), c.hung) << c.what;
        EXPECT_EQ(g_calls, c.calls) << c.what;
    }
}

TEST_F(Focus, ClosedWindowMakesTheRealCallsAndEndsDetached) {
    g_answers = real_focus_calls();
    HWND window = CreateWindowExW(0, L"STATIC", L"closed", WS_OVERLAPPED, 0, 0, 10, 10, nullptr,
                                  nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    const auto closed = reinterpret_cast<WindowHandle>(window);
    ASSERT_TRUE(DestroyWindow(window));
    _focar_janela(closed);
    ASSERT_GE(g_calls.size(), 2u);
    EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), "GetWindowThreadProcessId " + h(closed)),
              1);
    EXPECT_EQ(g_calls.back().rfind("AttachThreadInput ", 0), 0u);
    EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), "ShowWindowAsync " + h(closed) + " 9"), 0)
        << "a window that is gone is not iconic";
    g_calls.clear();
    EXPECT_FALSE(window_hung(closed, 0.5));
    EXPECT_EQ(g_calls, std::vector<std::string>{"IsWindow " + h(closed)});
}

}  // namespace
}  // namespace brivatag::win32
