#pragma once
// The companion code: what the card's add button types into the POS, and the characters it may
// never hold.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "catalogue/catalogue.h"

namespace brivatag {

// The first invisible character (is_invisible_character: it shows nothing on the card, yet would
// be typed into the POS) of `text` (UTF-8) and the byte it begins at; nothing when there is none.
// Bytes that are not UTF-8 form no character.
struct InvisibleCharacter {
    std::size_t offset = 0;
    char32_t c = 0;
};
std::optional<InvisibleCharacter> first_invisible_character(std::string_view text);

// The code the card's add button types into the POS: `codadd` as text, trimmed; empty when the
// card has no button, which is also the case when the code holds an invisible character.
std::string companion_code(const Produto& prod);

}  // namespace brivatag
