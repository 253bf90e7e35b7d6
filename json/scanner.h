#pragma once
// The reader's scanning of the text: whitespace, literals, and strings with their escapes and
// their UTF-8 checked. Apart from the building of values so that each part stays short; not part
// of the library's API.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "json/io.h"
#include "text/utf8.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace brivatag::detail {

class Scanner {
  protected:
    Scanner(std::string_view text, ReadError& error)
        : p_(reinterpret_cast<const unsigned char*>(text.data())),
          end_(p_ + text.size()),
          error_(error) {}

    // The first failure is the one kept, with where it happened.
    std::nullopt_t fail(const char* reason) {
        if (!error_.reason.empty()) return std::nullopt;
        error_.reason = reason;
        error_.offset = static_cast<std::size_t>(p_ - start_);
        // Line and column (in characters) for a person to look at.
        error_.line = 1;
        error_.column = 1;
        for (const unsigned char* q = start_; q != p_; ++q) {
            if (*q == '\n') {
                ++error_.line;
                error_.column = 1;
            } else if (!is_utf8_continuation(*q)) {
                ++error_.column;
            }
        }
        return std::nullopt;
    }
    bool error(const char* reason) {
        fail(reason);
        return false;
    }
    // True when `t` is a part of the text being read, not a decoded copy.
    bool points_into_text(std::string_view t) const {
        const auto p = reinterpret_cast<std::uintptr_t>(t.data());
        return p >= reinterpret_cast<std::uintptr_t>(start_) &&
               p + t.size() <= reinterpret_cast<std::uintptr_t>(end_);
    }

    void skip_whitespace() {
        while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
    }

    bool literal(const char* word, std::size_t n) {
        if (static_cast<std::size_t>(end_ - p_) < n || std::memcmp(p_, word, n) != 0) {
            return error("invalid literal");
        }
        p_ += n;
        return true;
    }

    static bool digit(unsigned char c) { return c >= '0' && c <= '9'; }

    // Advances over bytes that need no attention inside a string: not '"', '\\', a control
    // character or a byte >= 0x80.
    void skip_plain() {
#if defined(__SSE2__)
        const __m128i quotes = _mm_set1_epi8('"');
        const __m128i backslash = _mm_set1_epi8('\\');
        const __m128i space = _mm_set1_epi8(0x20);
        while (end_ - p_ >= 16) {
            __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p_));
            // Signed comparison: bytes >= 0x80 are negative, so "< 0x20" catches them too.
            __m128i m =
                _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(b, quotes), _mm_cmpeq_epi8(b, backslash)),
                             _mm_cmplt_epi8(b, space));
            int bits = _mm_movemask_epi8(m);
            if (bits != 0) {
                p_ += __builtin_ctz(static_cast<unsigned>(bits));
                return;
            }
            p_ += 16;
        }
#endif
        while (p_ != end_ && *p_ != '"' && *p_ != '\\' && *p_ >= 0x20 && *p_ < 0x80) ++p_;
    }

    bool hex4(char32_t& u) {
        if (end_ - p_ < 4) return error("short \\u escape");
        u = 0;
        for (int i = 0; i < 4; ++i) {
            unsigned char c = *p_++;
            u <<= 4;
            if (c >= '0' && c <= '9') {
                u |= c - '0';
            } else if ((c | 0x20) >= 'a' && (c | 0x20) <= 'f') {
                u |= (c | 0x20) - 'a' + 10;
            } else {
                return error("bad \\u escape");
            }
        }
        return true;
    }

    bool escape(std::string& s) {
        ++p_;  // the backslash
        if (p_ == end_) return error("unterminated string");
        unsigned char c = *p_++;
        switch (c) {
            case '"':
            case '\\':
            case '/':
                s += static_cast<char>(c);
                return true;
            case 'b':
                s += '\b';
                return true;
            case 'f':
                s += '\f';
                return true;
            case 'n':
                s += '\n';
                return true;
            case 'r':
                s += '\r';
                return true;
            case 't':
                s += '\t';
                return true;
            case 'u':
                break;
            default:
                return error("bad escape");
        }
        char32_t u;
        if (!hex4(u)) return false;
        if (u >= 0xD800 && u <= 0xDBFF && end_ - p_ >= 6 && p_[0] == '\\' && p_[1] == 'u') {
            const unsigned char* back = p_;
            p_ += 2;
            char32_t low;
            if (!hex4(low)) return false;
            if (low >= 0xDC00 && low <= 0xDFFF) {
                u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
            } else {
                p_ = back;  // a lone high surrogate; the next escape stands alone
            }
        }
        append_utf8(u, s);
        return true;
    }

    // The string's text in `out`: a view of the input when it holds no escape, else decoded
    // into `scratch`.
    bool string(std::string& scratch, std::string_view& out) {
        ++p_;  // the opening quote
        const unsigned char* chunk = p_;
        bool escaped = false;
        for (;;) {
            skip_plain();
            if (p_ == end_) return error("unterminated string");
            unsigned char c = *p_;
            if (c == '"') {
                const auto* start = reinterpret_cast<const char*>(chunk);
                const auto n = static_cast<std::size_t>(p_ - chunk);
                ++p_;
                if (!escaped) {
                    out = std::string_view(start, n);
                    return true;
                }
                scratch.append(start, n);
                out = scratch;
                return true;
            }
            if (c == '\\') {
                if (!escaped) scratch.clear();
                escaped = true;
                scratch.append(reinterpret_cast<const char*>(chunk), p_ - chunk);
                if (!escape(scratch)) return false;
                chunk = p_;
            } else if (c < 0x20) {
                return error("control character in string");
            } else {
                char32_t cp;
                std::size_t n = decode_utf8_sequence(p_, end_, cp);
                if (n == 0) return error("invalid UTF-8");
                p_ += n;
            }
        }
    }

    const unsigned char* p_;
    const unsigned char* const end_;
    const unsigned char* const start_ = p_;
    ReadError& error_;
};

}  // namespace brivatag::detail
