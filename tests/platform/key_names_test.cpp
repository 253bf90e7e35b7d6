// The hook's key names, straight from keysyms: the scan detector trusts that letters and digits
// come as themselves and nothing else ever looks like one.

#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include <string>
#include <vector>

#include "platform/x11/key_names.h"

namespace brivatag::x11 {
namespace {

struct Case {
    std::uint32_t keysym;
    const char* name;
};

TEST(KeyNames, KeysymsAreNamedAsTheDetectorExpects) {
    const Case cases[] = {
        {XKB_KEY_a, "a"},
        {XKB_KEY_A, "A"},
        {XKB_KEY_5, "5"},
        {XKB_KEY_KP_5, "5"},
        {XKB_KEY_ccedilla, "ç"},
        {XKB_KEY_Greek_alpha, "α"},
        {0x01000436, "ж"},  // a Unicode keysym (Cyrillic zhe)
        {XKB_KEY_twosuperior, "²"},
        {XKB_KEY_ordfeminine, "ª"},
        {XKB_KEY_Return, "enter"},
        {XKB_KEY_KP_Enter, "enter"},
        {XKB_KEY_minus, "minus"},
        {XKB_KEY_space, "space"},
        {XKB_KEY_period, "period"},
        {XKB_KEY_Shift_L, "Shift_L"},
        {XKB_KEY_Caps_Lock, "Caps_Lock"},
        {XKB_KEY_BackSpace, "BackSpace"},
        {XKB_KEY_Tab, "Tab"},
        {XKB_KEY_KP_Home, "KP_Home"},
        {XKB_KEY_EuroSign, "EuroSign"},
        {0x010020AC, "EuroSign"},  // the Unicode keysym of the same sign
        {XKB_KEY_NoSymbol, "keycode_93"},
    };
    for (const Case& c : cases) {
        NameBuffer buf;
        EXPECT_EQ(key_name(c.keysym, 93, buf), c.name) << std::hex << c.keysym;
    }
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
