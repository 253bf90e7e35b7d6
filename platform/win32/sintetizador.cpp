// Typing into whatever window has the keyboard focus.

#include <windows.h>  // NOMINMAX and WIN32_LEAN_AND_MEAN come from the build

#include <vector>

#include "platform/win32/win32_interno.h"

namespace brivatag {
namespace {

INPUT tecla(WORD vk, WORD scan, DWORD flags) {
    INPUT in{};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = vk;
    in.ki.wScan = scan;
    in.ki.dwFlags = flags;
    return in;
}

bool enviar(std::vector<INPUT>& eventos) {
    if (eventos.empty()) return true;
    const UINT n = static_cast<UINT>(eventos.size());
    return SendInput(n, eventos.data(), sizeof(INPUT)) == n;
}

}  // namespace

bool digitar_texto(std::string_view texto) {
    std::wstring utf16;
    if (!win32::para_utf16(texto, utf16)) return false;
    // Character events carry the character itself, whatever the layout and the keys held down;
    // one SendInput call keeps the user's own keys from falling between ours.
    std::vector<INPUT> eventos;
    eventos.reserve(utf16.size() * 2);
    for (wchar_t unidade : utf16) {
        const WORD u = static_cast<WORD>(unidade);
        eventos.push_back(tecla(0, u, KEYEVENTF_UNICODE));
        eventos.push_back(tecla(0, u, KEYEVENTF_UNICODE | KEYEVENTF_KEYUP));
    }
    return enviar(eventos);
}

bool pressionar_tecla(std::string_view nome) {
    if (nome != "enter" && nome != "return") return false;
    const WORD scan = static_cast<WORD>(MapVirtualKeyW(VK_RETURN, MAPVK_VK_TO_VSC));
    std::vector<INPUT> eventos{tecla(VK_RETURN, scan, 0), tecla(VK_RETURN, scan, KEYEVENTF_KEYUP)};
    return enviar(eventos);
}

}  // namespace brivatag
