#include <QFontInfo>
#include <algorithm>

#include "panel/card_text.h"
#include "text/utf8.h"

namespace brivatag {

namespace {

// No glyph of a text face advances less than this share of its em (the narrowest ones, such as
// "i", "l" or ".", take about a quarter), and no line is lower than one em.
constexpr double MIN_ADVANCE_EM = 0.15;

}  // namespace

std::size_t card_text_limit(int width_px, int height_px, const QFont& font) {
    const double em = std::max(QFontInfo(font).pixelSize(), 1);
    const auto across = static_cast<std::size_t>(std::max(width_px, 1) / (MIN_ADVANCE_EM * em)) + 1;
    const auto lines = static_cast<std::size_t>(std::max(height_px, 0) / em) + 1;
    return across * lines;
}

std::string_view cut_for_card(std::string_view text, std::size_t max_chars) {
    return text.substr(0, utf8_prefix_bytes(text, max_chars));
}

}  // namespace brivatag
