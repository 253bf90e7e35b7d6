// Typing into whatever window has the keyboard focus.

#include <windows.h>  // NOMINMAX and WIN32_LEAN_AND_MEAN come from the build

#include <vector>

#include "platform/platform.h"
#include "platform/win32/utf16.h"

namespace brivatag {
namespace {

INPUT key(WORD vk, WORD scan, DWORD flags) {
    INPUT in{};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = vk;
    in.ki.wScan = scan;
    in.ki.dwFlags = flags;
    return in;
}

bool send(std::vector<INPUT>& events) {
    if (events.empty()) return true;
    const UINT n = static_cast<UINT>(events.size());
    return SendInput(n, events.data(), sizeof(INPUT)) == n;
}

}  // namespace

bool type_text(std::string_view text) {
    std::wstring utf16;
    if (!win32::to_utf16(text, utf16)) return false;
    // Character events carry the character itself, whatever the layout and the keys held down;
    // one SendInput call keeps the user's own keys from falling between ours.
    std::vector<INPUT> events;
    events.reserve(utf16.size() * 2);
    for (wchar_t unit : utf16) {
        const WORD u = static_cast<WORD>(unit);
        events.push_back(key(0, u, KEYEVENTF_UNICODE));
        events.push_back(key(0, u, KEYEVENTF_UNICODE | KEYEVENTF_KEYUP));
    }
    return send(events);
}

bool press_enter() {
    const WORD scan = static_cast<WORD>(MapVirtualKeyW(VK_RETURN, MAPVK_VK_TO_VSC));
    std::vector<INPUT> events{key(VK_RETURN, scan, 0), key(VK_RETURN, scan, KEYEVENTF_KEYUP)};
    return send(events);
}

}  // namespace brivatag
