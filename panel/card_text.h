#pragma once
// The texts of a card: the companion code, control characters and the cut of long texts.

#include <QFont>
#include <cstddef>
#include <string>
#include <string_view>

#include "catalogue/catalogue.h"

namespace brivatag {

// The code the card's add button types into the POS: `codadd` as text, trimmed; empty when the
// card has no button.
std::string companion_code(const Produto& prod);

// Whether `text` (UTF-8) holds a control character (Unicode Cc) or a line or paragraph
// separator.
bool has_control_character(std::string_view text);
// Unicode Cc, and the line and paragraph separators: what must never reach the POS as a key.
bool is_control_character(char32_t c);
// The first such character of `text` (UTF-8), or 0.
char32_t first_control_character(std::string_view text);
// The most characters of `font` that a box of `width_px` x `height_px` could ever show (a single
// line for a height of 0): laying out a text costs its whole length, also what is cut off.
std::size_t card_text_limit(int width_px, int height_px, const QFont& font);
// `text` cut after `max_chars` characters (code points), never inside one.
std::string_view cut_for_card(std::string_view text, std::size_t max_chars);

}  // namespace brivatag
