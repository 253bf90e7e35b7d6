#pragma once
// Unicode's format characters (general category Cf): bidirectional controls, zero-width
// characters, the byte-order mark, the soft hyphen, tags and the like. None of them shows a glyph
// of its own, yet each is a character a keyboard could be made to type.

#include <string_view>

namespace brivatag {

// Whether `c` is of category Cf (Unicode 14, the table text/make-format-table.py writes).
bool is_format_character(char32_t c);
// Its Unicode name ("RIGHT-TO-LEFT OVERRIDE"); empty when `c` is no format character.
std::string_view format_character_name(char32_t c);

}  // namespace brivatag
