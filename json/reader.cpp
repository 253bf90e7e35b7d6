// The JSON reader: strict UTF-8, RFC 8259 plus NaN, Infinity and -Infinity, exact integers.

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <unordered_map>
#include <vector>

#include "json/detail.h"
#include "json/io.h"
#include "text/utf8.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace brivatag {

namespace {

// Deeper documents fail: values are destroyed, compared and written recursively, and the
// catalogue never nests beyond a few levels.
constexpr int MAX_DEPTH = 1000;

// Objects this small find a repeated key faster by a plain scan than by hashing.
constexpr std::size_t MEMBERS_WITHOUT_INDEX = 24;

class Reader {
  public:
    Reader(std::string_view text, std::string* error, const detail::ReleaseFn* release)
        : p_(reinterpret_cast<const unsigned char*>(text.data())),
          end_(p_ + text.size()),
          error_(error),
          release_(release && *release ? release : nullptr) {}

    std::optional<Json> read() {
        if (end_ - p_ >= 3 && p_[0] == 0xEF && p_[1] == 0xBB && p_[2] == 0xBF) {
            return fail("byte-order mark");
        }
        skip_whitespace();
        if (p_ == end_) return fail("empty input");
        Json v;
        if (!value(v, 0)) return std::nullopt;
        skip_whitespace();
        if (p_ != end_) return fail("text after the value");
        return v;
    }

  private:
    std::nullopt_t fail(const char* reason) {
        if (error_ && error_->empty()) {
            *error_ = reason;
            *error_ += where_();
        }
        return std::nullopt;
    }
    // Line and column (in characters) for a person to look at; the byte offset once the start
    // of the text has been given back.
    std::string where_() const {
        if (released_ != start_) return " at byte " + std::to_string(offset_());
        std::size_t line = 1, column = 1;
        for (const unsigned char* q = start_; q != p_; ++q) {
            if (*q == '\n') {
                ++line;
                column = 1;
            } else if ((*q & 0xC0) != 0x80) {
                ++column;
            }
        }
        return " at line " + std::to_string(line) + ", column " + std::to_string(column);
    }
    bool error(const char* reason) {
        fail(reason);
        return false;
    }
    std::size_t offset_() const { return static_cast<std::size_t>(p_ - start_); }

    void skip_whitespace() {
        while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
    }

    // Between two elements nothing points back into the text: the caller may drop what was read.
    void maybe_release() {
        if (release_ && static_cast<std::size_t>(p_ - released_) >= RELEASE_STEP) {
            released_ = p_;
            (*release_)(offset_());
        }
    }

    bool literal(const char* word, std::size_t n) {
        if (static_cast<std::size_t>(end_ - p_) < n || std::memcmp(p_, word, n) != 0) {
            return error("invalid literal");
        }
        p_ += n;
        return true;
    }

    // `out` is null on entry.
    bool value(Json& out, int depth) {
        switch (*p_) {
            case '{':
                return object(out, depth + 1);
            case '[':
                return array(out, depth + 1);
            case '"':
                return string(detail::Access::text_slot(out, false));
            case 't':
                if (!literal("true", 4)) return false;
                out = Json::boolean(true);
                return true;
            case 'f':
                if (!literal("false", 5)) return false;
                out = Json::boolean(false);
                return true;
            case 'n':
                return literal("null", 4);
            case 'N':
                if (!literal("NaN", 3)) return false;
                out = Json::number(std::numeric_limits<double>::quiet_NaN());
                return true;
            case 'I':
                if (!literal("Infinity", 8)) return false;
                out = Json::number(std::numeric_limits<double>::infinity());
                return true;
            default:
                return number(out);
        }
    }

    bool number(Json& out) {
        const unsigned char* start = p_;
        if (*p_ == '-') {
            ++p_;
            if (p_ != end_ && *p_ == 'I') {
                if (!literal("Infinity", 8)) return false;
                out = Json::number(-std::numeric_limits<double>::infinity());
                return true;
            }
        }
        if (p_ == end_ || !digit(*p_)) return error("invalid value");
        if (*p_ == '0') {
            ++p_;
        } else {
            while (p_ != end_ && digit(*p_)) ++p_;
        }
        bool is_integer = true;
        if (p_ != end_ && *p_ == '.') {
            is_integer = false;
            ++p_;
            if (p_ == end_ || !digit(*p_)) return error("digit expected after the point");
            while (p_ != end_ && digit(*p_)) ++p_;
        }
        if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
            is_integer = false;
            ++p_;
            if (p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
            if (p_ == end_ || !digit(*p_)) return error("digit expected in the exponent");
            while (p_ != end_ && digit(*p_)) ++p_;
        }
        std::string_view t(reinterpret_cast<const char*>(start), p_ - start);
        if (is_integer) {
            detail::Access::text_slot(out, true).assign(t);
        } else {
            out = Json::number(detail::parse_double(t));
        }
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

    // Appends the string's text to `s`.
    bool string(std::string& s) {
        ++p_;  // the opening quote
        const unsigned char* chunk = p_;
        for (;;) {
            skip_plain();
            if (p_ == end_) return error("unterminated string");
            unsigned char c = *p_;
            if (c == '"') {
                const auto* start = reinterpret_cast<const char*>(chunk);
                const auto n = static_cast<std::size_t>(p_ - chunk);
                if (s.empty() && n > s.capacity()) {
                    // Built at its exact size: appending to an empty string rounds small heap
                    // strings up to twice the inline capacity.
                    s = std::string(start, n);
                } else {
                    s.append(start, n);
                }
                ++p_;
                return true;
            }
            if (c == '\\') {
                s.append(reinterpret_cast<const char*>(chunk), p_ - chunk);
                if (!escape(s)) return false;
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

    // The size of the last container closed at each depth: siblings tend to have the same
    // shape, so it sizes the next one and most vectors are allocated once, exactly.
    std::size_t guess(std::vector<std::uint32_t>& last_ones, int depth) const {
        auto d = static_cast<std::size_t>(depth);
        return d < last_ones.size() ? last_ones[d] : 0;
    }
    static void remember(std::vector<std::uint32_t>& last_ones, int depth, std::size_t n) {
        auto d = static_cast<std::size_t>(depth);
        if (d >= last_ones.size()) last_ones.resize(d + 1, 0);
        last_ones[d] = static_cast<std::uint32_t>(std::min<std::size_t>(n, UINT32_MAX));
    }

    // Room for one more element. A long array grows towards the count that the bytes read so
    // far predict for the rest of the text (exact for the outermost array), never more than
    // doubling, so it is not copied over and over nor left with much unused room.
    template <class V>
    void make_room(V& v, const unsigned char* start) const {
        const std::size_t n = v.size();
        if (n < v.capacity()) return;
        std::size_t capacity = n < 8 ? 8 : 2 * n;
        if (n >= 64) {
            const double bytes_each = static_cast<double>(p_ - start) / static_cast<double>(n);
            const double expected = static_cast<double>(end_ - start) / bytes_each;
            const auto with_margin = static_cast<std::size_t>(expected * 1.02) + 16;
            capacity = std::clamp(with_margin, n + 1, 2 * n);
        }
        v.reserve(capacity);
    }

    // Room left unused when the guess was too high is given back unless it is small.
    template <class V>
    static void fit(V& v) {
        if (v.capacity() - v.size() > v.size() / 16) v.shrink_to_fit();
    }

    bool array(Json& out, int depth) {
        if (depth > MAX_DEPTH) return error("nested too deep");
        const unsigned char* start = p_;
        ++p_;
        JsonArray items;
        skip_whitespace();
        if (p_ != end_ && *p_ == ']') {
            ++p_;
            out = Json::array(std::move(items));
            return true;
        }
        items.reserve(guess(guess_arrays_, depth));
        for (;;) {
            skip_whitespace();
            if (p_ == end_) return error("unterminated array");
            make_room(items, start);
            // Read in place: inner containers build vectors of their own.
            if (!value(items.emplace_back(), depth)) return false;
            skip_whitespace();
            if (p_ == end_) return error("unterminated array");
            if (*p_ == ',') {
                ++p_;
                maybe_release();
            } else if (*p_ == ']') {
                ++p_;
                break;
            } else {
                return error("',' or ']' expected");
            }
        }
        remember(guess_arrays_, depth, items.size());
        fit(items);
        out = Json::array(std::move(items));
        return true;
    }

    bool object(Json& out, int depth) {
        if (depth > MAX_DEPTH) return error("nested too deep");
        const unsigned char* start = p_;
        ++p_;
        JsonMembers members;
        skip_whitespace();
        if (p_ != end_ && *p_ == '}') {
            ++p_;
            out = Json::object(std::move(members));
            return true;
        }
        members.reserve(guess(guess_objects_, depth));
        // For large objects only: key -> position, to fold repeated keys.
        std::optional<std::unordered_map<std::string, std::size_t>> index;
        for (;;) {
            skip_whitespace();
            if (p_ == end_ || *p_ != '"') return error("key expected");
            make_room(members, start);
            std::string& key = members.emplace_back().first;
            if (!string(key)) return false;
            skip_whitespace();
            if (p_ == end_ || *p_ != ':') return error("':' expected");
            ++p_;
            skip_whitespace();
            if (p_ == end_) return error("value expected");

            // A repeated key keeps its first place and takes the last value.
            const std::size_t n = members.size() - 1;
            std::size_t found = n;
            if (n < MEMBERS_WITHOUT_INDEX) {
                for (std::size_t i = 0; i < n; ++i) {
                    if (members[i].first == key) {
                        found = i;
                        break;
                    }
                }
            } else {
                if (!index) {
                    index.emplace();
                    for (std::size_t i = 0; i < n; ++i) index->emplace(members[i].first, i);
                }
                auto [it, fresh] = index->emplace(key, n);
                if (!fresh) found = it->second;
            }
            if (found < n) {
                members.pop_back();
                members[found].second = Json();
            }
            if (!value(members[found].second, depth)) return false;

            skip_whitespace();
            if (p_ == end_) return error("unterminated object");
            if (*p_ == ',') {
                ++p_;
                maybe_release();
            } else if (*p_ == '}') {
                ++p_;
                break;
            } else {
                return error("',' or '}' expected");
            }
        }
        remember(guess_objects_, depth, members.size());
        fit(members);
        out = Json::object(std::move(members));
        return true;
    }

    static constexpr std::size_t RELEASE_STEP = 256 * 1024;

    const unsigned char* p_;
    const unsigned char* const end_;
    const unsigned char* const start_ = p_;
    std::string* error_;
    const detail::ReleaseFn* release_;
    const unsigned char* released_ = p_;
    std::vector<std::uint32_t> guess_arrays_, guess_objects_;
};

}  // namespace

namespace detail {

std::optional<Json> read_json(std::string_view text, std::string* error, const ReleaseFn* release) {
    // Running out of memory is no fault of the text: std::bad_alloc leaves, so that the caller
    // can keep what it had instead of taking this for a bad document.
    return Reader(text, error, release).read();
}

}  // namespace detail

std::optional<Json> read_json(std::string_view text, std::string* error) {
    return detail::read_json(text, error, nullptr);
}

}  // namespace brivatag
