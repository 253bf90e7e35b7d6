// UTF-8 decoding and encoding, one code point at a time.

#include "text/utf8.h"

namespace brivatag {

// Needs p < end, since the lead byte is read before the length check. On a 0 return cp may already
// hold a partial value.
std::size_t decode_utf8_sequence(const unsigned char* p, const unsigned char* end, char32_t& cp) {
    const unsigned char b0 = p[0];
    std::size_t n;
    unsigned char lo = 0x80, hi = 0xBF;  // range of the second byte
    // C0 and C1 could only spell values below 0x80, so they end in the 0 return, as stray
    // continuation bytes do.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        n = 2;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        n = 3;
        cp = b0 & 0x0F;
        if (b0 == 0xE0) lo = 0xA0;  // overlong
        if (b0 == 0xED) hi = 0x9F;  // surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        n = 4;
        cp = b0 & 0x07;
        if (b0 == 0xF0) lo = 0x90;  // overlong
        if (b0 == 0xF4) hi = 0x8F;  // beyond U+10FFFF
    } else {
        return 0;
    }
    // Must come before p[1] is read.
    if (static_cast<std::size_t>(end - p) < n) return 0;
    if (p[1] < lo || p[1] > hi) return 0;
    cp = (cp << 6) | (p[1] & 0x3F);
    // For E2 82 AC, cp goes from 0x2 to 0x82 and then, here, to 0x20AC.
    for (std::size_t i = 2; i < n; ++i) {
        if (!is_utf8_continuation(p[i])) return 0;
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    return n;
}

// Writes no terminating zero, so callers need the returned count.
int encode_utf8(char32_t c, char* out) {
    if (c < 0x80) {
        out[0] = static_cast<char>(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = static_cast<char>(0xC0 | (c >> 6));
        out[1] = static_cast<char>(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (c >> 12));
        out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (c & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (c >> 18));
    out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (c & 0x3F));
    return 4;
}

void append_utf8(char32_t cp, std::string& s) {
    char bytes[4];
    s.append(bytes, static_cast<std::size_t>(encode_utf8(cp, bytes)));
}

bool decode_utf8(std::string_view text, std::vector<char32_t>& out) {
    out.clear();
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p != end) {
        char32_t c = *p;
        // ASCII is settled here because decode_utf8_sequence returns 0 for bytes below 0x80.
        const std::size_t n = c < 0x80 ? 1 : decode_utf8_sequence(p, end, c);
        // On failure out keeps the code points decoded before the bad sequence.
        if (n == 0) return false;
        out.push_back(c);
        p += n;
    }
    return true;
}

std::size_t utf8_prefix_bytes(std::string_view text, std::size_t max_chars) {
    if (text.size() <= max_chars) return text.size();  // fewer bytes than allowed characters
    std::size_t chars = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (is_utf8_continuation(static_cast<unsigned char>(text[i]))) continue;
        // Cuts only at the next start, so the last allowed character keeps its continuation bytes:
        // 61 C3 A9 62 with max_chars 2 gives 3.
        if (chars == max_chars) return i;
        ++chars;
    }
    return text.size();
}

Utf8Char utf8_char_at(std::string_view text, std::size_t offset) {
    const auto* begin = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* p = begin + offset;
    Utf8Char ch;
    ch.offset = offset;
    if (*p < 0x80) {
        ch.c = *p;
        ch.length = 1;
        ch.valid = true;
        return ch;
    }
    ch.length = decode_utf8_sequence(p, begin + text.size(), ch.c);
    ch.valid = ch.length != 0;
    if (!ch.valid) {
        ch.c = 0xFFFD;
        ch.length = 1;
    }
    return ch;
}

Utf8Char utf8_char_before(std::string_view text, std::size_t end) {
    const auto* begin = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* start = utf8_last_start(begin, begin + end);
    Utf8Char ch = utf8_char_at(text, static_cast<std::size_t>(start - begin));
    if (ch.end() == end) return ch;
    ch = {};
    ch.c = 0xFFFD;
    ch.offset = end - 1;
    ch.length = 1;
    return ch;
}

const unsigned char* utf8_last_start(const unsigned char* start, const unsigned char* end) {
    // The range must not be empty. In malformed text p can stop at end - 4, still on a
    // continuation byte.
    const unsigned char* p = end - 1;
    while (p != start && is_utf8_continuation(*p) && end - p < 4) --p;
    return p;
}

}  // namespace brivatag
