#include <QFontInfo>
#include <algorithm>

#include "panel/card_text.h"

namespace brivatag {

namespace {

// No glyph of a text face advances less than this share of its em (the narrowest ones, such as
// "i", "l" or ".", take about a quarter), and no line is lower than one em.
constexpr double MIN_ADVANCE_EM = 0.15;

bool continuation(unsigned char b) {
    return (b & 0xC0) == 0x80;
}

}  // namespace

std::size_t card_text_limit(int width_px, int height_px, const QFont& font) {
    const double em = std::max(QFontInfo(font).pixelSize(), 1);
    const auto across = static_cast<std::size_t>(std::max(width_px, 1) / (MIN_ADVANCE_EM * em)) + 1;
    const auto lines = static_cast<std::size_t>(std::max(height_px, 0) / em) + 1;
    return across * lines;
}

std::string_view cut_for_card(std::string_view text, std::size_t max_chars) {
    if (text.size() <= max_chars) return text;  // fewer bytes than allowed characters
    std::size_t chars = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (continuation(static_cast<unsigned char>(text[i]))) continue;
        if (chars == max_chars) return text.substr(0, i);  // cut before a lead byte only
        ++chars;
    }
    return text;
}

}  // namespace brivatag
