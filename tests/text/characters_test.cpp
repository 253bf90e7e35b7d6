// The character classes: letters and digits of every script, control characters, digit values.

#include "text/characters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/utf8.h"

namespace brivatag {
namespace {

TEST(Characters, LetterOrDigitFollowsTheUnicodeCategories) {
    struct Case {
        char32_t c;
        bool expected;
    };
    // The ASCII signs are the direct neighbours of the digit and letter ranges, where an
    // off-by-one would show. 0xD7 and 0xF7 are the multiplication and division signs lying among
    // the Latin-1 letters, and 0xB2, superscript two, counts although it is no decimal digit.
    const Case cases[] = {
        {'0', true},   {'9', true},      {'A', true},     {'z', true},       {0xE7, true},
        {0x660, true}, {0x4E2D, true},   {0xB2, true},    {0x10FFFF, false}, {' ', false},
        {'-', false},  {'/', false},     {':', false},    {'@', false},      {'[', false},
        {'`', false},  {'{', false},     {0xD7, false},   {0x20AC, false},   {0x0, false},
        {0x2F, false}, {0x1D11E, false}, {0x1D7CE, true}, {0xF7, false},     {0xFF21, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(is_letter_or_digit(c.c), c.expected) << std::hex << static_cast<unsigned>(c.c);
}

TEST(Characters, ControlIsC0DelAndC1Only) {
    for (char32_t c : {0x0u, 0x9u, 0xDu, 0x1Bu, 0x1Fu, 0x7Fu, 0x80u, 0x9Fu})
        EXPECT_TRUE(is_control(c)) << std::hex << static_cast<unsigned>(c);
    // 0x20, 0x7E and 0xA0 border the control ranges. The last three are a line separator and
    // format characters: invisible, but not of the control category.
    for (char32_t c : {0x20u, 0x61u, 0x7Eu, 0xA0u, 0x2028u, 0x200Bu, 0xFEFFu})
        EXPECT_FALSE(is_control(c)) << std::hex << static_cast<unsigned>(c);
}

TEST(Characters, DecimalDigitValuesOfEveryScript) {
    struct Case {
        char32_t c;
        int value;
    };
    // -1 means no decimal digit, which includes numbers such as superscript two (0xB2) and Roman
    // four (0x2163). From 0x1D7CE to 0x1D7FF run five sets of ten digits, so the last is 49 places
    // on and has the value 9.
    const Case cases[] = {
        {'0', 0},    {'9', 9},     {'/', -1},    {':', -1},    {0x660, 0},   {0x669, 9},
        {0x66A, -1}, {0xFF15, 5},  {0x1D7CE, 0}, {0x1D7FF, 9}, {0x1FBF9, 9}, {0x1FBFA, -1},
        {0xB2, -1},  {0x2163, -1}, {0x16AC9, 9}, {0x1E2F5, 5}, {0x0, -1},    {0x10FFFF, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(decimal_digit_value(c.c), c.value) << std::hex << static_cast<unsigned>(c.c);
}

// Both tables come from one Unicode version: a character read as a digit of seconds is one the
// scan detector takes as a letter or digit too.
TEST(Characters, EveryDecimalDigitIsALetterOrDigit) {
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        if (decimal_digit_value(c) >= 0) {
            // ASSERT stops at the first mismatch; a broken table could otherwise report thousands.
            ASSERT_TRUE(is_letter_or_digit(c)) << std::hex << static_cast<unsigned>(c);
        }
    }
}

TEST(Utf8, DecodeRejectsWhatIsNotText) {
    std::vector<char32_t> cps;
    // In order: two overlong forms of '/', a surrogate, 0x110000 (one past the last code point), a
    // five-byte form, a sequence cut short after good text, a lone continuation byte and another
    // cut sequence.
    for (const std::string bad : {"\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80",
                                  "\xF8\x88\x80\x80\x80", "a\xC3", "\x80", "\xE2\x82"})
        EXPECT_FALSE(decode_utf8(bad, cps)) << bad;
    // `cps` is shared with the rejected inputs above, so this also shows that nothing of theirs is
    // left in it.
    ASSERT_TRUE(decode_utf8("", cps));
    EXPECT_TRUE(cps.empty());
    ASSERT_TRUE(decode_utf8("\xF4\x8F\xBF\xBF", cps));
    EXPECT_EQ(cps, std::vector<char32_t>{0x10FFFF});
}

// The walk's one rule for bytes that are not UTF-8: each such byte is a step of its own, one byte
// long and not a character, and the walk goes on at the next byte, forwards and backwards alike.
TEST(Utf8Walk, EveryByteThatIsNotUtf8IsAStepOfItsOwn) {
    struct Step {
        char32_t c;
        std::size_t length;
        bool valid;
    };
    struct Case {
        const char* what;
        std::string text;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"ASCII and two, three and four bytes",
         "a\u00e7\u20ac\U0001D11E",
         {{'a', 1, true}, {0xE7, 2, true}, {0x20AC, 3, true}, {0x1D11E, 4, true}}},
        {"a stray continuation byte",
         "a\x80"
         "b",
         {{'a', 1, true}, {0xFFFD, 1, false}, {'b', 1, true}}},
        {"a sequence cut short by the next character",
         "\xE2\x82z",
         {{0xFFFD, 1, false}, {0xFFFD, 1, false}, {'z', 1, true}}},
        {"a sequence cut short by the end",
         "1\xF0\x9D",
         {{'1', 1, true}, {0xFFFD, 1, false}, {0xFFFD, 1, false}}},
        {"an overlong form", "\xC0\xAF", {{0xFFFD, 1, false}, {0xFFFD, 1, false}}},
        {"a surrogate",
         "\xED\xA0\x80",
         {{0xFFFD, 1, false}, {0xFFFD, 1, false}, {0xFFFD, 1, false}}},
        {"beyond U+10FFFF, and a byte no UTF-8 has",
         "\xF4\x90\x80\x80\xFF",
         {{0xFFFD, 1, false},
          {0xFFFD, 1, false},
          {0xFFFD, 1, false},
          {0xFFFD, 1, false},
          {0xFFFD, 1, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Utf8Char> forward;
        for (const Utf8Char& ch : Utf8Chars(c.text)) forward.push_back(ch);
        ASSERT_EQ(forward.size(), c.steps.size());
        std::size_t offset = 0;
        for (std::size_t i = 0; i < forward.size(); ++i) {
            EXPECT_EQ(forward[i].c, c.steps[i].c) << i;
            EXPECT_EQ(forward[i].length, c.steps[i].length) << i;
            EXPECT_EQ(forward[i].valid, c.steps[i].valid) << i;
            EXPECT_EQ(forward[i].offset, offset) << i;
            offset += forward[i].length;
        }
        // Backwards, step by step from the end, the same steps in reverse.
        std::size_t end = c.text.size();
        for (std::size_t i = forward.size(); i-- > 0;) {
            const Utf8Char back = utf8_char_before(c.text, end);
            EXPECT_EQ(back.offset, forward[i].offset) << i;
            EXPECT_EQ(back.valid, forward[i].valid) << i;
            end = back.offset;
        }
    }
}

TEST(Characters, TheClassesBuiltOnControlAndFormat) {
    struct Case {
        char32_t c;
        bool control, invisible, blank;
    };
    const Case cases[] = {
        {'\t', true, true, true},     {'\n', true, true, true},      {0x00, true, true, false},
        {0x85, true, true, true},     {0x2028, true, true, true},    {0x2029, true, true, true},
        {0x200B, false, true, false}, {0x202E, false, true, false},  {0xFEFF, false, true, false},
        {' ', false, false, true},    {0xA0, false, false, true},    {0x3000, false, false, true},
        {'a', false, false, false},   {0x20AC, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<unsigned>(c.c));
        EXPECT_EQ(is_control_character(c.c), c.control);
        EXPECT_EQ(is_invisible_character(c.c), c.invisible);
        EXPECT_EQ(is_blank(c.c), c.blank);
    }
}

}  // namespace
}  // namespace brivatag
