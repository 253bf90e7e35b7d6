#pragma once
// One rule for every value `--check` prints.

#include <cstddef>
#include <string>
#include <string_view>

namespace brivatag {

// `text` as one printable line, cut after `max` characters: control characters, invisible and
// direction-changing characters as \uXXXX (a pair of them beyond U+FFFF, as JSON writes it),
// each byte that is not UTF-8 as \xXX. Its own output comes back unchanged.
std::string printable(std::string_view text, std::size_t max = 80);

}  // namespace brivatag
