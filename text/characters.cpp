// Character classes from tables: letter-or-digit from the generated one, decimal digits by run.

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

// First code point of each run of ten decimal digits (Unicode general category Nd), whose
// values are 0 to 9 in order.
constexpr char32_t ND_STARTS[] = {
    0x30,    0x660,   0x6F0,   0x7C0,   0x966,   0x9E6,   0xA66,   0xAE6,   0xB66,   0xBE6,
    0xC66,   0xCE6,   0xD66,   0xDE6,   0xE50,   0xED0,   0xF20,   0x1040,  0x1090,  0x17E0,
    0x1810,  0x1946,  0x19D0,  0x1A80,  0x1A90,  0x1B50,  0x1BB0,  0x1C40,  0x1C50,  0xA620,
    0xA8D0,  0xA900,  0xA9D0,  0xA9F0,  0xAA50,  0xABF0,  0xFF10,  0x104A0, 0x10D30, 0x11066,
    0x110F0, 0x11136, 0x111D0, 0x112F0, 0x11450, 0x114D0, 0x11650, 0x116C0, 0x11730, 0x118E0,
    0x11950, 0x11C50, 0x11D50, 0x11DA0, 0x11F50, 0x16A60, 0x16AC0, 0x16B50, 0x1D7CE, 0x1D7D8,
    0x1D7E2, 0x1D7EC, 0x1D7F6, 0x1E140, 0x1E2F0, 0x1E4F0, 0x1E950, 0x1FBF0,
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
