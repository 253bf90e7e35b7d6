// The scan detector driven by a hand-set clock: which key sequences become codes.

#include "app/scan_detector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace brivatag {
namespace {

// One step of a scenario: a key press (or release) at time t, or a tick's silence flush at t.
struct Step {
    // Down, Up and Flush become calls on the detector, while Guard changes the deadline the
    // detector was given and calls nothing.
    enum Kind { Down, Up, Flush, Guard } kind;
    // For a Guard step this holds the new deadline and not a moment on the clock, so it may lie
    // later than the steps that follow it.
    double t;
    std::string text;    // what the event types
    double stamp = 0.0;  // the system's stamp on the key; 0: none
    bool enter = false;
};

Step down(double t, std::string text) {
    return {Step::Down, t, std::move(text)};
}
Step up(double t, std::string text = "") {
    return {Step::Up, t, std::move(text)};
}
Step enter_down(double t, double stamp = 0.0) {
    return {Step::Down, t, "", stamp, true};
}
Step enter_up(double t) {
    return {Step::Up, t, "", 0.0, true};
}
// A key press that the hook delivers at `t` and the system stamped at `stamp`.
Step stamped(double t, double stamp, std::string text) {
    return {Step::Down, t, std::move(text), stamp};
}
// Keys stamped `every` seconds apart from `t0`, all delivered from `delivered` on: a hook thread
// that was stopped and then catches up.
std::vector<Step> caught_up(double t0, double every, double delivered,
                            const std::vector<std::string>& keys) {
    std::vector<Step> out;
    for (std::size_t i = 0; i < keys.size(); ++i)
        out.push_back(
            stamped(std::max(delivered, t0 + every * i) + 0.0001 * i, t0 + every * i, keys[i]));
    return out;
}
Step flush(double t) {
    return {Step::Flush, t, ""};
}
// Keys stamped `every` seconds apart from `t0`, the i-th delivered `lag + grow * i` seconds after
// its stamp (a neighbour's slow hook in the chain: the lag grows while keys queue up behind it),
// each followed at once by a tick, the worst moment for it to come.
std::vector<Step> late(double t0, double every, double lag, double grow,
                       const std::vector<std::string>& keys) {
    std::vector<Step> out;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const double stamp = t0 + every * i;
        const double arrival = stamp + lag + grow * i;
        out.push_back(stamped(arrival, stamp, keys[i]));
        out.push_back(flush(arrival));
    }
    return out;
}
// The add-to-sale action sets the guard to `until`.
Step guard_set(double until) {
    return {Step::Guard, until, ""};
}

// Characters of `s` (one UTF-8 code point each) typed `every` seconds apart from `t0`.
std::vector<Step> typed(double t0, double every, const std::vector<std::string>& keys) {
    std::vector<Step> out;
    // Times are computed from `t0` and not summed step by step, so rounding errors do not build up
    // along the burst. An `every` of 0 puts all the keys at the same instant, which the guard
    // deadline scenario uses.
    for (std::size_t i = 0; i < keys.size(); ++i) out.push_back(down(t0 + every * i, keys[i]));
    return out;
}
// Splits by byte, so the argument must be ASCII: a two-byte letter would come out as two broken
// strings. Scenarios with other characters spell their keys out one by one.
std::vector<std::string> chars(const std::string& ascii) {
    std::vector<std::string> out;
    for (char c : ascii) out.emplace_back(1, c);
    return out;
}

// The parts are played one after another on a single timeline. They are nested so that the result
// of typed() or caught_up() can stand next to hand-written steps in one initialiser; the split
// itself means nothing to the detector.
struct Scenario {
    const char* what;
    std::vector<std::vector<Step>> parts;
    std::vector<std::string> codes;  // queued, in order
    // The deadline in force before the first step. Keys before it are ignored, so scenarios that
    // start at negative times must set it lower than the default.
    double guard = 0.0;
};

// GoogleTest finds this through the namespace of Scenario and prints the description for a failing
// parameter. Without it the output would be a dump of the object's bytes.
void PrintTo(const Scenario& s, std::ostream* os) {
    *os << s.what;
}

class ScanDetectorTable : public ::testing::TestWithParam<Scenario> {};

// Plays a scenario's steps in order against a fresh detector and then compares the whole queue, so
// a missing, doubled, extra or misplaced code fails.
TEST_P(ScanDetectorTable, QueuesExactlyTheseCodes) {
    const Scenario& s = GetParam();
    double now = 0.0;
    std::atomic<double> guard{s.guard};
    // The clock lambda reads `now` by reference, so assigning to that variable is all it takes to
    // move time. Both `now` and `guard` are declared before the detector and so outlive it.
    ScanDetector det([&] { return now; }, guard);
    for (const auto& part : s.parts) {
        for (const Step& st : part) {
            // The clock must stay where it is here. In the last scenario the guard is set to 2.0
            // and the next step happens at 1.0; taking 2.0 as the time would make the clock run
            // ahead and then back.
            if (st.kind == Step::Guard) {
                guard.store(st.t);
                continue;
            }
            // Set before the call, because the detector asks the clock while it handles the key or
            // the flush.
            now = st.t;
            if (st.kind == Step::Flush)
                det.flush_on_silence();
            else
                det.on_key({st.kind == Step::Down ? KeyAction::Press : KeyAction::Release, st.enter,
                            st.text, st.stamp});
        }
    }
    // The queue is drained after the last step and not between steps, so codes completed early
    // have to wait and still come out in order.
    std::vector<std::string> got;
    std::string c;
    while (det.next_code(c)) got.push_back(c);
    EXPECT_EQ(got, s.codes) << s.what;
}

// With 15 ms between keys the last of the 13 digits falls at 1.0 + 12 * 0.015 = 1.18, the moment
// from which the scenarios below count silence. It is a std::string so that `"x" + EAN` joins the
// two.
const std::string EAN = "7891000100103";

INSTANTIATE_TEST_SUITE_P(
    Bursts, ScanDetectorTable,
    ::testing::Values(
        Scenario{"13 digits at 15 ms and Enter: queued at the Enter, no tick needed",
                 {typed(1.0, 0.015, chars(EAN)), {enter_down(1.2)}},
                 {EAN}},
        Scenario{"the same without Enter: not before 0.18 s of silence, then once",
                 {typed(1.0, 0.015, chars(EAN)),
                  {flush(1.18 + 0.17), flush(1.18 + 0.19)},
                  {flush(1.6), enter_down(1.7)}},
                 {EAN}},
        Scenario{"six characters and Enter make a code",
                 {typed(1, 0.01, chars("123456")), {enter_down(1.1)}},
                 {"123456"}},
        Scenario{"five and Enter make none and leave the buffer empty",
                 {typed(1, 0.01, chars("12345")),
                  {enter_down(1.05)},
                  {down(1.06, "6"), enter_down(1.07)}},
                 {}},
        Scenario{
            "six ended by silence", {typed(1, 0.01, chars("123456")), {flush(1.3)}}, {"123456"}},
        Scenario{"five ended by silence", {typed(1, 0.01, chars("12345")), {flush(1.3)}}, {}},
        // Times chosen so that the last gap is exactly GAP_MAX in double arithmetic (the guard is
        // moved out of the way of the negative times).
        Scenario{"a gap of exactly 0.12 s keeps the burst",
                 {typed(-0.04, 0.01, chars("1234")),
                  {down(0.0, "5"), down(GAP_MAX, "6"), enter_down(0.2)}},
                 {"123456"},
                 /*guard=*/-1.0},
        Scenario{
            "a gap of 0.13 s starts a new burst",
            {typed(-0.04, 0.01, chars("1234")), {down(0.0, "5"), down(0.13, "6"), enter_down(0.2)}},
            {},
            /*guard=*/-1.0},
        Scenario{
            "human typing 200 ms apart", {typed(1, 0.2, chars("1234567")), {enter_down(2.5)}}, {}},
        Scenario{"six letters 100 ms apart: timing alone decides",
                 {typed(1, 0.1, chars("ABCDEF")), {enter_down(1.55)}},
                 {"ABCDEF"}},
        Scenario{"case is kept as typed",
                 {typed(1, 0.01, chars("AbCdEf")), {enter_down(1.1)}},
                 {"AbCdEf"}},
        Scenario{"other keys inside a burst are skipped and do not time it",
                 {{down(1.0, "1"), down(1.01, "2"), down(1.02, ""), down(1.03, "3"),
                   down(1.04, "-"), down(1.05, " "), down(1.06, "/"), down(1.07, "\xE2\x82\xAC"),
                   down(1.08, "4"), down(1.09, "5"), down(1.1, "6"), enter_down(1.12)}},
                 {"123456"}},
        Scenario{
            "digits 110 ms apart with a hyphen between stay one burst",
            {typed(1, 0.01, chars("12345")), {down(1.1, "-"), down(1.15, "6"), enter_down(1.16)}},
            {"123456"}},
        Scenario{
            "digits 130 ms apart with a hyphen between do not",
            {typed(1, 0.01, chars("12345")), {down(1.12, "-"), down(1.17, "6"), enter_down(1.18)}},
            {}},
        Scenario{"releases and keys that type nothing change nothing; Enter ends at its press",
                 {{down(1.0, "1"), up(1.01), down(1.02, ""), enter_up(1.03), down(1.04, "2"),
                   down(1.05, "3"), down(1.06, "4"), down(1.07, "5"), down(1.08, "6"), up(1.09),
                   enter_up(1.1)},
                  {enter_down(1.11)}},
                 {"123456"}},
        Scenario{
            "Enter's release alone ends nothing",
            {typed(1, 0.01, chars("123456")), {enter_up(1.1), down(1.11, "7")}, {enter_down(1.12)}},
            {"1234567"}},
        Scenario{"characters typed by releases (Alt+keypad) are collected like presses",
                 {{down(1.0, ""), up(1.005, "7"), down(1.01, ""), up(1.015, "8"), down(1.02, ""),
                   up(1.025, "9"), down(1.03, ""), up(1.035, "1"), down(1.04, ""), up(1.045, "0"),
                   down(1.05, ""), up(1.055, "0"), enter_down(1.06)}},
                 {"789100"}},
        Scenario{"text of several characters is no character key",
                 {typed(1, 0.01, chars("12345")), {down(1.05, "\xC2\xB4x"), enter_down(1.06)}},
                 {}},
        Scenario{
            "ç is one character, € is not a character key",
            {{down(1.0, "\xC3\xA7"), down(1.01, "1"), down(1.02, "\xE2\x82\xAC"), down(1.03, "2"),
              down(1.04, "3"), down(1.05, "4"), down(1.06, "5"), enter_down(1.07)}},
            {"\xC3\xA7"
             "12345"}},
        Scenario{"a held key repeats like separate keystrokes",
                 {typed(1, 0.03, chars("777777")), {enter_down(1.2)}},
                 {"777777"}},
        Scenario{"a key just before a scan becomes its first character",
                 {{down(0.95, "x")}, typed(1.0, 0.015, chars(EAN)), {enter_down(1.2)}},
                 {"x" + EAN}},
        Scenario{"eight digits, then one more 0.15 s later before any tick: dropped",
                 {typed(1, 0.01, chars("12345678")), {down(1.22, "9"), flush(1.25)}},
                 {}},
        Scenario{"Enter with an empty buffer does nothing", {{enter_down(1), enter_down(1.1)}}, {}},
        Scenario{"Enter after the tick flushed the burst: queued once",
                 {typed(1, 0.01, chars("123456")), {flush(1.3), enter_down(1.31)}},
                 {"123456"}},
        Scenario{"two codes wait for one tick and come out in order",
                 {typed(1, 0.01, chars("111111")),
                  {enter_down(1.1)},
                  typed(2, 0.01, chars("222222")),
                  {enter_down(2.1)}},
                 {"111111", "222222"}},
        Scenario{"keys while the guard holds are not collected",
                 {typed(1.0, 0.01, chars("123456")), {enter_down(1.1)}},
                 {},
                 /*guard=*/1.5},
        Scenario{"a key at exactly the guard's deadline is heard",
                 {typed(1.5, 0.0, chars("123456")), {enter_down(1.5)}},
                 {"123456"},
                 /*guard=*/1.5},
        Scenario{"the hook thread stopped for 150 ms inside a stamped burst: still one code",
                 {caught_up(1.0, 0.015, 1.0, chars("78910")),
                  caught_up(1.075, 0.015, 1.075 + 0.15, chars("00100103")),
                  {enter_down(1.4, 1.2)}},
                 {EAN}},
        Scenario{"the same burst without stamps is split, and its first part lost",
                 {typed(1.0, 0.015, chars("78910")),
                  typed(1.075 + 0.15, 0.0001, chars("00100103")),
                  {enter_down(1.4)}},
                 {"00100103"}},
        Scenario{"a person's keys 200 ms apart, delivered at once after a stall: no code",
                 {caught_up(1.0, 0.2, 2.5, chars("1234567")), {enter_down(2.6, 2.45)}},
                 {}},
        // Silence is counted from the last key's arrival: a late burst's keys keep coming long
        // after their stamps, and only the time since the last of them says it is over.
        Scenario{"a late burst is not flushed 0.1 s after its delivery: its next key joins it",
                 {caught_up(1.0, 0.015, 1.2, chars("123456")),
                  {flush(1.3), stamped(1.31, 1.09, "7"), flush(1.31 + 0.17), flush(1.31 + 0.19)}},
                 {"1234567"}},
        Scenario{"every key delivered 0.3 s after its stamp, a tick after each: one code",
                 {late(1.0, 0.015, 0.3, 0.0, chars(EAN)), {flush(1.48 + 0.19)}},
                 {EAN}},
        // A 20 ms hook beside ours and a scanner at 5 ms a key: each key waits for the ones
        // before it, 15 ms more each.
        Scenario{"a lag that grows by 15 ms a key past 0.18 s: one code, ended by Enter",
                 {late(1.0, 0.005, 0.02, 0.015, chars(EAN)), {enter_down(1.3, 1.065)}},
                 {EAN}},
        Scenario{
            "the same lag and no Enter: one code at the silence after the last arrival",
            {late(1.0, 0.005, 0.02, 0.015, chars(EAN)), {flush(1.26 + 0.17), flush(1.26 + 0.19)}},
            {EAN}},
        Scenario{"a key 0.5 s late, ticked at once, does not end its own burst",
                 {late(1.0, 0.01, 0.5, 0.0, chars("123")),
                  late(1.03, 0.01, 0.5, 0.0, chars("456")),
                  {enter_down(1.6, 1.06)}},
                 {"123456"}},
        Scenario{"keys stamped 10 ms apart and delivered 0.15 s apart: the gap goes by stamps",
                 {{stamped(1.0, 1.0, "1"), stamped(1.15, 1.01, "2"), stamped(1.3, 1.02, "3"),
                   flush(1.3), stamped(1.45, 1.03, "4"), stamped(1.6, 1.04, "5"),
                   stamped(1.75, 1.05, "6"), flush(1.75 + 0.19)}},
                 {"123456"}},
        Scenario{"keys stamped 0.13 s apart start a new burst though delivered 30 ms apart",
                 {late(1.0, 0.01, 0.3, 0.0, chars("123")),
                  late(1.02 + 0.13, 0.01, 0.2, 0.0, chars("456")),
                  {flush(1.37 + 0.19)}},
                 {}},
        Scenario{"injected keys stamped inside the guard stay out when delivered after it",
                 {caught_up(1.0, 0.01, 2.2, chars("123456")), {enter_down(2.3, 1.07)}},
                 {},
                 /*guard=*/2.0},
        Scenario{"a burst collected before the guard is still flushed by the tick",
                 {typed(0.5, 0.01, chars("123456")), {guard_set(2.0), enter_down(1.0), flush(1.2)}},
                 {"123456"}}));

// A character key types exactly one code point, and that must be a letter or a number in Unicode's
// sense. Currency signs, punctuation and spaces fail by category; "ab" and "enter" fail by length
// although each of their characters would pass. Empty text and malformed UTF-8 give false and no
// error.
TEST(CharacterKeys, ClassifiesByUnicodeCategory) {
    struct Case {
        const char* name;
        bool expected;
    } cases[] = {
        {"a", true},
        {"Z", true},
        {"7", true},
        {"\xC3\xA7", true},       // ç
        {"\xC2\xAA", true},       // ª, an ordinal letter
        {"\xC2\xB2", true},       // ², a numeral
        {"\xD9\xA3", true},       // Arabic-Indic digit three
        {"\xE2\x82\xAC", false},  // €
        {"-", false},
        {" ", false},
        {"", false},
        {"ab", false},
        {"enter", false},
        {"\xC3", false},          // truncated UTF-8
        {"\xED\xA0\x80", false},  // an encoded surrogate
    };
    for (const auto& c : cases) EXPECT_EQ(is_character_key(c.name), c.expected) << c.name;
}

}  // namespace
}  // namespace brivatag
