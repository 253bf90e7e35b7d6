#pragma once
// How a text a person saved was encoded, for the texts that must be UTF-8: a UTF-8 byte-order
// mark to take off, UTF-16 to name instead of reading.

#include <string_view>

namespace brivatag {

// One leading UTF-8 byte-order mark, as Windows Notepad writes at the start of a file, is taken
// off `text`; true when there was one. For text a person saved by hand: the JSON reader itself
// refuses the mark.
inline bool skip_bom(std::string_view& text) {
    constexpr std::string_view BOM = "\xEF\xBB\xBF";
    if (text.substr(0, BOM.size()) != BOM) return false;
    text.remove_prefix(BOM.size());
    return true;
}

// The name of the encoding when `text` is UTF-16: it begins with a UTF-16 byte-order mark
// ("UTF-16 LE" or "UTF-16 BE", as Windows Notepad offers them), or, without one, its first
// character is a plain ASCII one beside a NUL byte, which no UTF-8 text of a person holds (other
// programs save UTF-16 so). Else nullptr. Such texts are read as UTF-8 only; this names what was
// found instead.
inline const char* utf16_encoding(std::string_view text) {
    if (text.substr(0, 2) == "\xFF\xFE") return "UTF-16 LE";
    if (text.substr(0, 2) == "\xFE\xFF") return "UTF-16 BE";
    if (text.size() < 2) return nullptr;
    const auto ascii = [](char c) { return c != '\0' && static_cast<unsigned char>(c) < 0x80; };
    if (ascii(text[0]) && text[1] == '\0') return "UTF-16 LE without a byte-order mark";
    if (text[0] == '\0' && ascii(text[1])) return "UTF-16 BE without a byte-order mark";
    return nullptr;
}

}  // namespace brivatag
