// What keys type, from keysyms.

#include "platform/x11/key_names.h"

#include <xkbcommon/xkbcommon-keysyms.h>
#include <xkbcommon/xkbcommon.h>

#include "text/characters.h"
#include "text/utf8.h"

namespace brivatag::x11 {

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
