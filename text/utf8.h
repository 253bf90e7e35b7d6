#pragma once
// UTF-8 decoding and encoding, one code point at a time: the one place every folder takes them
// from.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace brivatag {

// Length of the well-formed UTF-8 sequence at `p` (lead byte >= 0x80), with its code point in
// `cp`; 0 when it is overlong, a surrogate, beyond U+10FFFF or cut short.
std::size_t decode_utf8_sequence(const unsigned char* p, const unsigned char* end, char32_t& cp);

// Appends `cp` in UTF-8. A lone surrogate keeps the 3-byte form, so that a writer can refuse it.
void append_utf8(char32_t cp, std::string& s);

// Writes `c` as UTF-8 into `out` (room for 4 bytes) and returns the byte count.
int encode_utf8(char32_t c, char* out);

// Whether `b` continues a multi-byte sequence rather than starting a character.
inline bool is_utf8_continuation(unsigned char b) {
    return (b & 0xC0) == 0x80;
}

// The length of the sequence that the lead byte `b` announces (1 for ASCII and stray bytes).
inline std::size_t utf8_sequence_length(unsigned char b) {
    return b < 0xC0 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
}

// The bytes of the first `max_chars` characters of `text`: it cuts before a lead byte only.
std::size_t utf8_prefix_bytes(std::string_view text, std::size_t max_chars);

// Where the last character of [start, end) begins: back over at most three continuation bytes.
const unsigned char* utf8_last_start(const unsigned char* start, const unsigned char* end);

// Splits UTF-8 into code points; false for malformed input.
bool decode_utf8(std::string_view text, std::vector<char32_t>& out);

}  // namespace brivatag
