// Process-private fonts: a font file registered for this process only (FR_PRIVATE).

#include <windows.h>  // NOMINMAX and WIN32_LEAN_AND_MEAN come from the build

#include "platform/platform.h"
#include "platform/win32/utf16.h"

namespace brivatag {

bool register_private_font(const std::string& path) {
    std::wstring utf16;
    if (!win32::to_utf16(path, utf16) || utf16.empty()) return false;
    return AddFontResourceExW(utf16.c_str(), FR_PRIVATE, nullptr) > 0;
}

}  // namespace brivatag
