#pragma once
// The texts of a card: the cut of long texts.

#include <QFont>
#include <cstddef>
#include <string>
#include <string_view>

namespace brivatag {

// The most characters of `font` that a box of `width_px` x `height_px` could ever show (a single
// line for a height of 0): laying out a text costs its whole length, also what is cut off.
std::size_t card_text_limit(int width_px, int height_px, const QFont& font);
// `text` cut after `max_chars` characters (code points), never inside one.
std::string_view cut_for_card(std::string_view text, std::size_t max_chars);

}  // namespace brivatag
