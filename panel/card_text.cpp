#include <QFontInfo>
#include <algorithm>

#include "panel/card_text.h"
#include "text/utf8.h"

namespace brivatag {

namespace {

// No glyph of a text face advances less than this share of its em (the narrowest ones, such as
// "i", "l" or ".", take about a quarter), and no line is lower than one em.
constexpr double MIN_ADVANCE_EM = 0.15;

bool continuation(unsigned char b) {
    return (b & 0xC0) == 0x80;
}

}  // namespace

bool is_control_character(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c < 0xA0) || c == 0x2028 || c == 0x2029;
}

char32_t first_control_character(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        char32_t c = *p;
        std::size_t n = 1;
        if (c >= 0x80) {
            n = decode_utf8_sequence(p, end, c);
            if (n == 0) {  // not UTF-8: no character, let alone a control
                ++p;
                continue;
            }
        }
        if (is_control_character(c)) return c;
        p += n;
    }
    return 0;
}

bool has_control_character(std::string_view text) {
    return first_control_character(text) != 0;
}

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
