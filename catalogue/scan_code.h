#pragma once
// What a scan can give: the characters a code is made of and its least length. The scan detector
// collects by this rule, and the document's rules tell a code that no scan can give by it.

#include <cstddef>
#include <string_view>

namespace brivatag {

// The fewest characters a code has.
inline constexpr std::size_t MIN_DIGITOS = 6;

// Whether `text` is exactly one code point of Unicode category L or N: what a key must type to
// count as part of a code.
bool is_character_key(std::string_view text);

// Whether a scan can give `code`: at least MIN_DIGITOS characters, each one a character key.
bool is_scannable(std::string_view code);

}  // namespace brivatag
