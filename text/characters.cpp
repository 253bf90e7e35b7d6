// Character classes: letter-or-digit and decimal digits from the generated tables, and the
// classes built on the control and format characters.

#include "text/characters.h"

#include "text/format_characters.h"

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

bool is_line_or_paragraph_separator(char32_t c) {
    return c == 0x2028 || c == 0x2029;
}

bool is_control_character(char32_t c) {
    return is_control(c) || is_line_or_paragraph_separator(c);
}

bool is_invisible_character(char32_t c) {
    return is_control_character(c) || is_format_character(c);
}

bool is_blank(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20) || c == 0x85 || c == 0xA0 ||
           c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || is_line_or_paragraph_separator(c) ||
           c == 0x202F || c == 0x205F || c == 0x3000;
}

int decimal_digit_value(char32_t c) {
    const char32_t* it = std::upper_bound(std::begin(ND_STARTS), std::end(ND_STARTS), c);
    if (it == std::begin(ND_STARTS)) return -1;
    const char32_t start = *(it - 1);
    return c - start < 10 ? static_cast<int>(c - start) : -1;
}

}  // namespace brivatag
