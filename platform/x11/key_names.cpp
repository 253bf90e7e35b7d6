// What keys type, from keysyms, and the layer's own UTF-8 helpers.

#include "platform/x11/key_names.h"

#include <xkbcommon/xkbcommon-keysyms.h>
#include <xkbcommon/xkbcommon.h>

namespace brivatag::x11 {

namespace {

// C0, DEL and C1: keys that act (Tab, BackSpace, Escape, Delete) rather than type.
bool is_control(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

}  // namespace

int encode_utf8(char32_t c, char* s) {
    if (c < 0x80) {
        s[0] = static_cast<char>(c);
        return 1;
    }
    if (c < 0x800) {
        s[0] = static_cast<char>(0xC0 | (c >> 6));
        s[1] = static_cast<char>(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        s[0] = static_cast<char>(0xE0 | (c >> 12));
        s[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s[2] = static_cast<char>(0x80 | (c & 0x3F));
        return 3;
    }
    s[0] = static_cast<char>(0xF0 | (c >> 18));
    s[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    s[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s[3] = static_cast<char>(0x80 | (c & 0x3F));
    return 4;
}

bool decode_utf8(std::string_view t, std::vector<char32_t>& out) {
    out.clear();
    for (std::size_t i = 0; i < t.size();) {
        auto b = static_cast<unsigned char>(t[i]);
        int n = b < 0x80           ? 0
                : (b >> 5) == 0x6  ? 1
                : (b >> 4) == 0xE  ? 2
                : (b >> 3) == 0x1E ? 3
                                   : -1;
        if (n < 0 || i + n >= t.size()) return false;
        char32_t c = n == 0 ? b : b & (0x3F >> n);
        for (int k = 1; k <= n; ++k) {
            auto m = static_cast<unsigned char>(t[i + k]);
            if ((m & 0xC0) != 0x80) return false;
            c = (c << 6) | (m & 0x3F);
        }
        // Overlong forms, surrogates and values past Unicode are not text.
        static constexpr char32_t kMinimum[] = {0, 0x80, 0x800, 0x10000};
        if (c < kMinimum[n] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
        out.push_back(c);
        i += n + 1;
    }
    return true;
}

bool is_enter(std::uint32_t keysym) {
    return keysym == XKB_KEY_Return || keysym == XKB_KEY_KP_Enter || keysym == XKB_KEY_ISO_Enter;
}

std::string_view key_text(std::uint32_t keysym, bool control, TextBuffer& buf) {
    if (control || keysym == XKB_KEY_NoSymbol) return {};
    // Keypad digits map to their digit here, so NumLock decides through the keysym; dead keys and
    // keysyms without a character give 0.
    const char32_t c = xkb_keysym_to_utf32(keysym);
    if (c == 0 || is_control(c)) return {};
    return {buf, static_cast<std::size_t>(encode_utf8(c, buf))};
}

}  // namespace brivatag::x11
