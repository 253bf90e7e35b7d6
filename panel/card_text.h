#pragma once
// The texts of a card: the cut of long texts.

#include <QFont>
#include <QString>
#include <cstddef>
#include <string>
#include <string_view>

namespace brivatag {

// The most characters of `font` that a box of `width_px` x `height_px` could ever show (a single
// line for a height of 0): laying out a text costs its whole length, also what is cut off.
std::size_t card_text_limit(int width_px, int height_px, const QFont& font);
// `text` cut after `max_chars` characters (code points), never inside one.
std::string_view cut_for_card(std::string_view text, std::size_t max_chars);

// `text` on one line of `width_px` in `font`: whole when it fits, else cut to end with "…" (and
// `*cut` set). A card never cuts a text without a sign that it did.
QString fit_on_line(const QString& text, const QFont& font, int width_px, bool* cut = nullptr);

// The add button's words, always whole, and after them the price, cut to end with "…" when the
// whole does not fit on `width_px` (and `*price_cut` set).
QString add_button_text(const QString& price, const QFont& font, int width_px,
                        bool* price_cut = nullptr);

}  // namespace brivatag
