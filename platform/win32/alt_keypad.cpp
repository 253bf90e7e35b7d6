// Alt+keypad: a code typed on the numeric keypad with Alt held types one character when Alt comes
// up. Scanners set to this mode send every character of a barcode so, whatever the layout.

#include <windows.h>  // NOMINMAX and WIN32_LEAN_AND_MEAN come from the build

#include "platform/platform.h"
#include "platform/win32/alt_keypad.h"
#include "platform/win32/key_names.h"

namespace brivatag::win32 {

int keypad_digit(std::uint32_t vk, bool extended) {
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return static_cast<int>(vk - VK_NUMPAD0);
    // With NumLock off the keypad's keys report navigation keys; only the flag tells them from
    // the grey block's own.
    if (extended) return -1;
    switch (vk) {
        case VK_INSERT:
            return 0;
        case VK_END:
            return 1;
        case VK_DOWN:
            return 2;
        case VK_NEXT:
            return 3;
        case VK_LEFT:
            return 4;
        case VK_CLEAR:
            return 5;
        case VK_RIGHT:
            return 6;
        case VK_HOME:
            return 7;
        case VK_UP:
            return 8;
        case VK_PRIOR:
            return 9;
        default:
            return -1;
    }
}

void AltKeypad::start() {
    *this = AltKeypad{};
    active_ = true;
}

void AltKeypad::digit(int d) {
    if (!active_) return;
    if (digits_ == 0) leading_zero_ = d == 0;
    ++digits_;
    value_ = (value_ * 10 + static_cast<unsigned>(d)) % 256;
}

bool AltKeypad::finish(AltCode& code) {
    const bool typed = active_ && digits_ > 0;
    if (typed) code = AltCode{leading_zero_, static_cast<unsigned char>(value_)};
    active_ = false;
    return typed;
}

std::string alt_code_text(AltCode code, unsigned ansi_code_page, unsigned oem_code_page) {
    if (code.byte == 0) return {};
    const char byte = static_cast<char>(code.byte);
    wchar_t out[4] = {};
    const int n = code.ansi
                      ? MultiByteToWideChar(ansi_code_page, 0, &byte, 1, out, 4)
                      : MultiByteToWideChar(oem_code_page, MB_USEGLYPHCHARS, &byte, 1, out, 4);
    if (n <= 0) return {};
    return typed_text({out, static_cast<std::size_t>(n)});
}

}  // namespace brivatag::win32
