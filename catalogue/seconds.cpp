// The display time: the seconds grammar and the bounds it is held to.

#include "catalogue/seconds.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>

#include "catalogue/text_form.h"
#include "json/number.h"
#include "text/characters.h"
#include "text/utf8.h"

namespace brivatag {

namespace {

constexpr double DEFAULT_SECONDS = 6.0;

bool equal_ignoring_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return (x >= 'A' && x <= 'Z' ? x + 32 : x) == y;
           });
}

// A text of seconds: blanks around it, an optional sign, then a decimal number (digits of any
// script, single underscores between digits, optional exponent) or inf, infinity or nan.
}  // namespace

std::optional<double> seconds_of_text(std::string_view raw) {
    const std::string t = trim(raw);
    std::string ascii;
    for (const Utf8Char& ch : Utf8Chars(t)) {
        if (ch.valid && ch.c < 0x80) {
            ascii += static_cast<char>(ch.c);
            continue;
        }
        const int v = ch.valid ? decimal_digit_value(ch.c) : -1;
        if (v < 0) return std::nullopt;
        ascii += static_cast<char>('0' + v);
    }

    std::string_view s = ascii;
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    const double sign = negative ? -1.0 : 1.0;
    if (equal_ignoring_case(s, "inf") || equal_ignoring_case(s, "infinity")) {
        return sign * std::numeric_limits<double>::infinity();
    }
    if (equal_ignoring_case(s, "nan")) return std::numeric_limits<double>::quiet_NaN();

    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    std::string clean = negative ? "-" : "";
    std::size_t i = 0;
    // Digits with single underscores between them; returns how many digits.
    auto digits = [&] {
        std::size_t n = 0;
        while (i < s.size()) {
            if (digit(s[i])) {
                clean += s[i++];
                ++n;
            } else if (s[i] == '_' && n > 0 && i + 1 < s.size() && digit(s[i + 1])) {
                ++i;
            } else {
                break;
            }
        }
        return n;
    };
    std::size_t n = digits();
    if (i < s.size() && s[i] == '.') {
        clean += s[i++];
        n += digits();
    }
    if (n == 0) return std::nullopt;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        clean += s[i++];
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) clean += s[i++];
        if (digits() == 0) return std::nullopt;
    }
    if (i != s.size()) return std::nullopt;
    return parse_double(clean);
}

std::optional<double> seconds_of(const Json* v) {
    if (v == nullptr) return DEFAULT_SECONDS;
    switch (v->type()) {
        case Json::Type::Integer: {
            double d = v->as_double();
            if (std::isinf(d)) return std::nullopt;  // too large for a double
            return d;
        }
        case Json::Type::Double:
            return v->as_double();
        case Json::Type::Bool:
            return v->as_bool() ? 1.0 : 0.0;
        case Json::Type::String:
            return seconds_of_text(v->text());
        default:
            return std::nullopt;
    }
}

int auto_close_of(const Json* v) {
    double s = seconds_of(v).value_or(DEFAULT_SECONDS);
    // Written out rather than std::min/std::max so that NaN ends at the lower bound: each bound
    // replaces the value only when a comparison with it holds.
    if (MAX_SECONDS < s) s = MAX_SECONDS;
    if (!(s > MIN_SECONDS)) s = MIN_SECONDS;
    return static_cast<int>(s * 1000.0);
}

}  // namespace brivatag
