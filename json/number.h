#pragma once
// Numbers between text and double, as the reader and the writer convert them.

#include <string>
#include <string_view>

namespace brivatag {

// `text` is an optional '-', digits with an optional point and fraction (one side may be empty)
// and an optional exponent, already checked. Correctly rounded; beyond the range of a double it
// gives an infinity or a zero of the right sign.
double parse_double(std::string_view text);

// Appends a finite double as its shortest round-trip digits, laid out plain for decimal
// exponents -4 to 15 (a whole value gets ".0") and as d.ddde+XX otherwise.
void format_double(double d, std::string& out);

}  // namespace brivatag
