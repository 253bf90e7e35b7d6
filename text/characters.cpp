// Character classes from the generated tables: letter-or-digit, and decimal digits by run.

#include "text/characters.h"

#include <algorithm>
#include <iterator>

namespace brivatag {

namespace {

struct Band {
    char32_t lo, hi;
};
constexpr Band ALNUM[] = {
#include "text/unicode_alnum_table.inc"
};

// First code point of each run of ten decimal digits, from the same Unicode version.
constexpr char32_t ND_STARTS[] = {
#include "text/unicode_digit_table.inc"
};

}  // namespace

bool is_letter_or_digit(char32_t c) {
    auto it = std::upper_bound(std::begin(ALNUM), std::end(ALNUM), c,
                               [](char32_t v, const Band& b) { return v < b.lo; });
    return it != std::begin(ALNUM) && c <= (it - 1)->hi;
}

bool is_control(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

int decimal_digit_value(char32_t c) {
    const char32_t* it = std::upper_bound(std::begin(ND_STARTS), std::end(ND_STARTS), c);
    if (it == std::begin(ND_STARTS)) return -1;
    const char32_t start = *(it - 1);
    return c - start < 10 ? static_cast<int>(c - start) : -1;
}

}  // namespace brivatag
