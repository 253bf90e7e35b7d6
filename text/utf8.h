#pragma once
// UTF-8 decoding and encoding, one code point at a time, and paths held as UTF-8 text: the one
// place the catalogue, the reader, the writer, the scan detector, the start-up and the panel take
// them from.

#include <cstddef>
#include <filesystem>
#include <string>

namespace brivatag {

// Length of the well-formed UTF-8 sequence at `p` (lead byte >= 0x80), with its code point in
// `cp`; 0 when it is overlong, a surrogate, beyond U+10FFFF or cut short.
std::size_t decode_utf8_sequence(const unsigned char* p, const unsigned char* end, char32_t& cp);

// Appends `cp` in UTF-8. A lone surrogate keeps the 3-byte form, so that a writer can refuse it.
void append_utf8(char32_t cp, std::string& s);

// A path from its UTF-8 text, on every system (a plain std::string is the ANSI code page on
// Windows).
std::filesystem::path path_from_utf8(const std::string& utf8);

// `folder` and `name` joined by the system's separator, as plain text so that UTF-8 stays intact;
// no separator is added after one already there, nor to an empty folder.
std::string join_path(const std::string& folder, const std::string& name);

}  // namespace brivatag
