#pragma once
// UTF-8 to the UTF-16 of the Windows API and back.

#include <string>
#include <string_view>

namespace brivatag::win32 {

// UTF-8 to UTF-16 and back; false/empty on malformed input.
bool to_utf16(std::string_view utf8, std::wstring& out);
std::string to_utf8(std::wstring_view utf16);

}  // namespace brivatag::win32
