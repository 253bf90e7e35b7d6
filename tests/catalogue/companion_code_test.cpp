// The characters a companion code may never hold: where the first one lies, NUL included, and
// the format characters' table against the cases that matter at a checkout.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "catalogue/companion_code.h"
#include "text/characters.h"
#include "text/format_characters.h"
#include "text/utf8.h"

namespace brivatag {
namespace {

// `before` is taken by value because append_utf8 adds to the string it is given; the caller's text
// stays as it was.
std::string with(std::string before, char32_t c, const std::string& after) {
    append_utf8(c, before);
    return before + after;
}

// Offsets count bytes and not characters: the override after the two-byte letter lies at 2. When a
// text holds several invisible characters, the first is reported.
TEST(CompanionCode, FirstInvisibleCharacterAndWhereItLies) {
    using namespace std::string_literals;
    struct Case {
        const char* what;
        std::string text;
        // An optional is needed because the character 0 is a valid find and cannot double as
        // "none".
        std::optional<InvisibleCharacter> found;
    };
    // The `s` suffix keeps the NUL inside the string, where a plain literal would be cut at it:
    // "789100\0"s has seven bytes, with the NUL at offset 6. In the next row "\0" and "789" are
    // separate literals because "\07" would be read as one octal escape.
    const Case cases[] = {
        {"none", "7891000055120", std::nullopt},
        {"empty", "", std::nullopt},
        // NUL is a character like any other: it is found, and told apart from "none".
        {"NUL at the end", "789100\0"s, InvisibleCharacter{6, 0}},
        {"NUL first", "\0"s + "789", InvisibleCharacter{0, 0}},
        {"line feed", "12\n3", InvisibleCharacter{2, 0x0A}},
        {"C1 control", with("1", 0x85, "2"), InvisibleCharacter{1, 0x85}},
        {"line separator", with("1", 0x2028, ""), InvisibleCharacter{1, 0x2028}},
        {"right-to-left override after a two-byte letter", with("\xc3\xa7", 0x202E, "1"),
         InvisibleCharacter{2, 0x202E}},
        {"tag beyond the BMP", with("12", 0xE0041, ""), InvisibleCharacter{2, 0xE0041}},
        {"the first of two", with("1\t", 0x200B, ""), InvisibleCharacter{1, 0x09}},
        {"bytes that are not UTF-8 hide nothing",
         "\xff\xfe"
         "12",
         std::nullopt},
        {"no-break space is seen", with("1", 0xA0, "2"), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto got = first_invisible_character(c.text);
        // This must be fatal: the lines below read `c.found`, which is valid just when both sides
        // agree that something was found.
        ASSERT_EQ(got.has_value(), c.found.has_value());
        if (got) {
            EXPECT_EQ(got->offset, c.found->offset);
            EXPECT_EQ(static_cast<unsigned>(got->c), static_cast<unsigned>(c.found->c));
        }
    }
}

// Format characters are a part of the invisible ones, so each row must pass both tests. The
// reverse does not hold: line feed and U+2028 are invisible without being format characters.
TEST(CompanionCode, FormatCharactersAreTheUnicodeCfSet) {
    const std::pair<char32_t, const char*> format[] = {
        {0xAD, "SOFT HYPHEN"},
        {0x61C, "ARABIC LETTER MARK"},
        {0x180E, "MONGOLIAN VOWEL SEPARATOR"},
        {0x200B, "ZERO WIDTH SPACE"},
        {0x200E, "LEFT-TO-RIGHT MARK"},
        {0x202A, "LEFT-TO-RIGHT EMBEDDING"},
        {0x202E, "RIGHT-TO-LEFT OVERRIDE"},
        {0x2060, "WORD JOINER"},
        {0x2069, "POP DIRECTIONAL ISOLATE"},
        {0xFEFF, "ZERO WIDTH NO-BREAK SPACE"},
        {0xFFFB, "INTERLINEAR ANNOTATION TERMINATOR"},
        {0x110BD, "KAITHI NUMBER SIGN"},
        {0xE0001, "LANGUAGE TAG"},
        {0xE007F, "CANCEL TAG"},
    };
    for (const auto& [c, name] : format) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(is_format_character(c));
        EXPECT_TRUE(is_invisible_character(c));
        EXPECT_EQ(format_character_name(c), name);
    }
    // Several of these sit right beside a range from the table above: U+200A before U+200B, U+FFFC
    // after U+FFFB, and U+E0000 and U+E0080 around the tags. A range that is one too wide fails
    // here.
    for (const char32_t seen : {U'0', U'a', char32_t{0xA0}, char32_t{0x2010}, char32_t{0x200A},
                                char32_t{0xFFFC}, char32_t{0xE0000}, char32_t{0xE0080}}) {
        EXPECT_FALSE(is_format_character(seen)) << static_cast<unsigned>(seen);
        EXPECT_TRUE(format_character_name(seen).empty());
    }
}

}  // namespace
}  // namespace brivatag
