#include <QFontInfo>
#include <QFontMetrics>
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

QString fit_on_line(const QString& text, const QFont& font, int width_px, bool* cut) {
    const QFontMetrics fm(font);
    if (fm.horizontalAdvance(text) <= width_px) return text;
    if (cut) *cut = true;
    return fm.elidedText(text, Qt::ElideRight, width_px);
}

QString add_button_text(const QString& price, const QFont& font, int width_px, bool* price_cut) {
    const QString words = QStringLiteral("+  ADICIONAR A VENDA");
    if (price.isEmpty()) return words;
    const QString before_price = words + QStringLiteral("   ");
    const int room = width_px - QFontMetrics(font).horizontalAdvance(before_price);
    QString shown = fit_on_line(price, font, room, price_cut);
    if (shown.isEmpty()) shown = QStringLiteral("…");  // too narrow for any of it: the sign alone
    return before_price + shown;
}

}  // namespace brivatag
