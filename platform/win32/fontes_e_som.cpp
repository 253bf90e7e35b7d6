// Process-private fonts and the tone.

#include <windows.h>  // NOMINMAX and WIN32_LEAN_AND_MEAN come from the build

#include "platform/win32/win32_interno.h"

namespace brivatag {

bool registrar_fonte_privada(const std::string& caminho) {
    std::wstring utf16;
    if (!win32::para_utf16(caminho, utf16) || utf16.empty()) return false;
    return AddFontResourceExW(utf16.c_str(), FR_PRIVATE, nullptr) > 0;
}

bool tem_som() {
    return true;
}

void tocar_tom(int hertz, int milissegundos) {
    if (hertz <= 0 || milissegundos <= 0) return;
    Beep(static_cast<DWORD>(hertz), static_cast<DWORD>(milissegundos));
}

}  // namespace brivatag
