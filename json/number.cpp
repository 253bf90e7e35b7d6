// Number conversion for the reader: decimal text to a correctly rounded double.

#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string_view>

#include "json/number.h"

namespace brivatag {

namespace {

// Up to 15 significant digits and a power of ten up to 1e22 are both exact doubles, so a single
// multiplication or division rounds correctly; other texts take the general path.
std::optional<double> simple_double(std::string_view t) {
    // Indexed by the size of the exponent; the check for -22 to 22 below keeps the index inside
    // the table.
    static constexpr double POWERS_OF_TEN[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                               1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                               1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    std::uint64_t m = 0;
    int significant = 0, exponent = 0;
    std::size_t i = 0;
    // Leading zeros are not significant, trailing ones are. Stopping at the 16th significant digit
    // keeps m far below the 64-bit limit. "12.50" leaves m = 1250 and exponent = -2.
    auto digits = [&](bool fraction) {
        for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) {
            if (m != 0 || t[i] != '0') ++significant;
            m = m * 10 + static_cast<unsigned>(t[i] - '0');
            if (fraction) --exponent;
            if (significant > 15) return false;
        }
        return true;
    };
    if (!digits(false)) return std::nullopt;
    if (i < t.size() && t[i] == '.') {
        ++i;
        if (!digits(true)) return std::nullopt;
    }
    // Whatever stands here is skipped as the e or E without a look: Reader::number has already
    // checked the shape of the text.
    if (i < t.size()) {  // the exponent
        ++i;
        const bool minus = i < t.size() && t[i] == '-';
        if (i < t.size() && (t[i] == '-' || t[i] == '+')) ++i;
        int e = 0;
        for (; i < t.size(); ++i) {
            e = e * 10 + (t[i] - '0');
            // Keeps e from overflowing on a long exponent; from_chars then handles the text.
            if (e > 1000) return std::nullopt;
        }
        // For "1.5e3", m = 15 and exponent = -1 + 3 = 2, giving 15 * 100 = 1500.
        exponent += minus ? -e : e;
    }
    // Zero needs no scaling, so it returns before the range check.
    if (m == 0) return 0.0;
    if (exponent < -22 || exponent > 22) return std::nullopt;
    const double d = static_cast<double>(m);
    return exponent < 0 ? d / POWERS_OF_TEN[-exponent] : d * POWERS_OF_TEN[exponent];
}

}  // namespace

double parse_double(std::string_view t) {
    const bool negative = !t.empty() && t.front() == '-';
    // Both paths below see only the magnitude; the sign is put back on return, so "-0.0" stays
    // minus zero.
    if (negative) t.remove_prefix(1);
    if (auto plain = simple_double(t)) return negative ? -*plain : *plain;
    double v = 0.0;
    auto r = std::from_chars(t.data(), t.data() + t.size(), v, std::chars_format::general);
    if (r.ec == std::errc::result_out_of_range) {
        // Overflow or underflow: the decimal exponent of the first significant digit decides.
        long long exponent = 0;
        std::size_t e = t.find_first_of("eE");
        std::string_view mantissa = t.substr(0, e);
        if (e != std::string_view::npos) {
            std::string_view ex = t.substr(e + 1);
            bool minus = !ex.empty() && ex.front() == '-';
            if (!ex.empty() && (ex.front() == '-' || ex.front() == '+')) ex.remove_prefix(1);
            for (char c : ex) {
                // Growth stops at ten digits, so a very long exponent cannot overflow.
                if (exponent < 1'000'000'000) exponent = exponent * 10 + (c - '0');
            }
            if (minus) exponent = -exponent;
        }
        std::size_t point = mantissa.find('.');
        std::size_t integers = point == std::string_view::npos ? mantissa.size() : point;
        std::size_t first = mantissa.find_first_of("123456789");
        // Power of ten of the first nonzero digit: 2 for "123.4", -3 for "0.001".
        long long position = 0;
        if (first < integers) {
            position = static_cast<long long>(integers - first) - 1;
        } else if (first != std::string_view::npos) {
            position = -static_cast<long long>(first - integers);
        }
        // "1e400" gives 0 + 400 and so infinity, "1e-400" gives zero.
        v = position + exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    }
    return negative ? -v : v;
}

}  // namespace brivatag
