// Paths from the environment on Windows: the system's UTF-16, as the UTF-8 every path is held in.

#include <windows.h>  // NOMINMAX and WIN32_LEAN_AND_MEAN come from the build

#include "platform/platform.h"
#include "platform/win32/utf16.h"

namespace brivatag {

std::string environment_path(const char* name) {
    std::wstring wide_name;
    if (!win32::to_utf16(name, wide_name)) return {};
    const DWORD n = GetEnvironmentVariableW(wide_name.c_str(), nullptr, 0);
    if (n == 0) return {};
    std::wstring value(n, L'\0');
    const DWORD got = GetEnvironmentVariableW(wide_name.c_str(), value.data(), n);
    if (got == 0 || got >= n) return {};
    value.resize(got);
    return win32::to_utf8(value);
}

}  // namespace brivatag
