// The hook's names for keys, from keysyms, and the layer's own UTF-8 helpers.

#include "platform/x11/key_names.h"

#include <xkbcommon/xkbcommon-keysyms.h>
#include <xkbcommon/xkbcommon.h>

#include <QChar>
#include <cstdio>
#include <cstring>

namespace brivatag::x11 {

namespace {

// Letters and numbers by Unicode general category; Qt's tables answer without allocating.
bool letter_or_number(char32_t c) {
    return c != 0 && QChar::isLetterOrNumber(c);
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

std::string_view key_name(std::uint32_t keysym, unsigned keycode, NameBuffer& buf) {
    if (keysym == XKB_KEY_Return || keysym == XKB_KEY_KP_Enter || keysym == XKB_KEY_ISO_Enter)
        return "enter";
    if (keysym == XKB_KEY_NoSymbol) {
        int n = std::snprintf(buf, sizeof buf, "keycode_%u", keycode);
        return {buf, static_cast<std::size_t>(n)};
    }
    // Keypad digits map to their digit here, so NumLock decides through the keysym.
    char32_t c = xkb_keysym_to_utf32(keysym);
    if (letter_or_number(c)) return {buf, static_cast<std::size_t>(encode_utf8(c, buf))};
    // A Unicode keysym is named as its legacy twin where there is one ("EuroSign", not "U20AC"),
    // so the name does not depend on how the layout spells the key.
    if ((keysym & 0xFF000000) == 0x01000000 && c != 0) keysym = xkb_utf32_to_keysym(c);
    int n = xkb_keysym_get_name(keysym, buf, sizeof buf);
    if (n <= 0) {
        n = std::snprintf(buf, sizeof buf, "keysym_0x%x", static_cast<unsigned>(keysym));
        return {buf, static_cast<std::size_t>(n)};
    }
    // A keysym name is never a lone letter or "enter" unless the keysym was one, handled above;
    // still, keep the promise even for a name that xkbcommon might spell differently some day.
    std::string_view name(buf, static_cast<std::size_t>(n));
    if (name.size() == 1 || name == "enter" || name == "return") {
        std::memmove(buf + 4, buf, name.size() + 1);
        std::memcpy(buf, "key_", 4);
        return {buf, name.size() + 4};
    }
    return name;
}

}  // namespace brivatag::x11
