// UTF-8 <-> UTF-16 at the edge of the Windows API.

#include <windows.h>  // NOMINMAX and WIN32_LEAN_AND_MEAN come from the build

#include "platform/win32/win32_interno.h"

namespace brivatag::win32 {

bool para_utf16(std::string_view utf8, std::wstring& saida) {
    saida.clear();
    if (utf8.empty()) return true;
    const int tamanho = static_cast<int>(utf8.size());
    const int n =
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), tamanho, nullptr, 0);
    if (n <= 0) return false;
    saida.resize(static_cast<std::size_t>(n));
    return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), tamanho, saida.data(),
                               n) == n;
}

std::string para_utf8(std::wstring_view utf16) {
    if (utf16.empty()) return {};
    const int tamanho = static_cast<int>(utf16.size());
    const int n = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, utf16.data(), tamanho, nullptr,
                                      0, nullptr, nullptr);
    if (n <= 0) return {};
    std::string saida(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, utf16.data(), tamanho, saida.data(), n,
                        nullptr, nullptr);
    return saida;
}

}  // namespace brivatag::win32
