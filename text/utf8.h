#pragma once
// UTF-8 decoding and encoding, one code point at a time: the one place every folder takes them
// from.

#include <cstddef>
#include <string>

namespace brivatag {

// Length of the well-formed UTF-8 sequence at `p` (lead byte >= 0x80), with its code point in
// `cp`; 0 when it is overlong, a surrogate, beyond U+10FFFF or cut short.
std::size_t decode_utf8_sequence(const unsigned char* p, const unsigned char* end, char32_t& cp);

// Appends `cp` in UTF-8. A lone surrogate keeps the 3-byte form, so that a writer can refuse it.
void append_utf8(char32_t cp, std::string& s);

}  // namespace brivatag
