// What keys type, straight from keysyms: a key's own character whatever its kind, nothing for a
// key that acts rather than types, and Enter told apart by itself.

#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include <string>
#include <vector>

#include "platform/x11/key_names.h"
#include "text/utf8.h"

namespace brivatag::x11 {
namespace {

struct Case {
    std::uint32_t keysym;
    bool control;
    const char* text;
};

TEST(KeyText, KeysymsTypeTheirCharacterOrNothing) {
    const Case cases[] = {
        {XKB_KEY_a, false, "a"},
        {XKB_KEY_A, false, "A"},
        {XKB_KEY_5, false, "5"},
        {XKB_KEY_KP_5, false, "5"},
        {XKB_KEY_KP_Multiply, false, "*"},
        {XKB_KEY_ccedilla, false, "ç"},
        {XKB_KEY_Greek_alpha, false, "α"},
        {0x01000436, false, "ж"},  // a Unicode keysym (Cyrillic zhe)
        {XKB_KEY_twosuperior, false, "²"},
        {XKB_KEY_minus, false, "-"},
        {XKB_KEY_space, false, " "},
        {XKB_KEY_slash, false, "/"},
        {XKB_KEY_EuroSign, false, "€"},
        {0x010020AC, false, "€"},  // the Unicode keysym of the same sign
        {0x0101D11E, false, "𝄞"},  // beyond the BMP: four bytes
        // Keys that act rather than type.
        {XKB_KEY_Return, false, ""},
        {XKB_KEY_KP_Enter, false, ""},
        {XKB_KEY_Tab, false, ""},
        {XKB_KEY_BackSpace, false, ""},
        {XKB_KEY_Escape, false, ""},
        {XKB_KEY_Delete, false, ""},
        {XKB_KEY_Shift_L, false, ""},
        {XKB_KEY_ISO_Level3_Shift, false, ""},
        {XKB_KEY_Caps_Lock, false, ""},
        {XKB_KEY_KP_Home, false, ""},
        {XKB_KEY_F5, false, ""},
        {XKB_KEY_dead_acute, false, ""},
        {XKB_KEY_NoSymbol, false, ""},
        // Ctrl held and not used up by the layout: a shortcut, not typing.
        {XKB_KEY_c, true, ""},
        {XKB_KEY_1, true, ""},
    };
    for (const Case& c : cases) {
        TextBuffer buf;
        EXPECT_EQ(key_text(c.keysym, c.control, buf), c.text)
            << std::hex << c.keysym << (c.control ? " with Ctrl" : "");
    }
}

TEST(KeyText, EnterIsEveryEnterKeyAndNothingElse) {
    for (std::uint32_t k :
         std::initializer_list<std::uint32_t>{XKB_KEY_Return, XKB_KEY_KP_Enter, XKB_KEY_ISO_Enter})
        EXPECT_TRUE(is_enter(k)) << std::hex << k;
    for (std::uint32_t k : std::initializer_list<std::uint32_t>{
             XKB_KEY_Linefeed, XKB_KEY_KP_Space, XKB_KEY_e, XKB_KEY_NoSymbol, 0x0100000D})
        EXPECT_FALSE(is_enter(k)) << std::hex << k;
}

TEST(KeyNames, Utf8RoundTripsAndRejectsMalformedText) {
    std::vector<char32_t> cps;
    ASSERT_TRUE(decode_utf8("Ab9ç€𝄞", cps));
    EXPECT_EQ(cps, (std::vector<char32_t>{'A', 'b', '9', 0xE7, 0x20AC, 0x1D11E}));
    std::string back;
    for (char32_t c : cps) {
        char b[4];
        back.append(b, static_cast<std::size_t>(encode_utf8(c, b)));
    }
    EXPECT_EQ(back, "Ab9ç€𝄞");
    for (const char* bad : {"\xC3", "a\x80", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80"})
        EXPECT_FALSE(decode_utf8(bad, cps)) << bad;
}

}  // namespace
}  // namespace brivatag::x11
