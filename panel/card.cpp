// The card's room: the photo, then the long texts, give up height when the rows need more than
// the column has.

#include "panel/card.h"

#include <QFontMetrics>
#include <QPixmap>

namespace brivatag {

namespace {

// The box `text` takes wrapped as the label `l` wraps it: wider than the label when one word is.
QRect wrapped_box(const QLabel* l, const QString& text) {
    const QRect box(0, 0, l->maximumWidth(), 1 << 20);
    return QFontMetrics(l->font()).boundingRect(
        box, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text);
}

int wrapped_height(const QLabel* l, const QString& text) {
    return wrapped_box(l, text).height();
}

bool too_wide(const QLabel* l, const QString& text) {
    return wrapped_box(l, text).width() > l->maximumWidth();
}

// The height of the first `lines` lines of the label `l`.
int lines_height(const QLabel* l, int lines) {
    return wrapped_height(l, QString("x\n").repeated(lines - 1) + "x");
}

// The longest start of `text` that, followed by "…", wraps into `lines` lines of the label `l`;
// cut after a word where one ends in its last part.
QString cut_to_lines(const QLabel* l, const QString& text, int lines) {
    const int room = lines_height(l, lines);
    const auto with_sign = [&text](qsizetype n) {
        // Never between the two halves of a character outside the BMP.
        if (n > 0 && n < text.size() && text[n].isLowSurrogate()) --n;
        return text.left(n).trimmed() + QStringLiteral("…");
    };
    qsizetype fits = 0, over = text.size();
    while (over - fits > 1) {
        const qsizetype mid = (fits + over) / 2;
        const QString candidate = with_sign(mid);
        (wrapped_height(l, candidate) <= room && !too_wide(l, candidate) ? fits : over) = mid;
    }
    const qsizetype space = text.left(fits).lastIndexOf(' ');
    return with_sign(space > fits / 2 ? space : fits);
}

}  // namespace

QImage make_room_with_photo(Card& card, const QImage& shown, const CardMeasures& m,
                            const std::function<QImage(int)>& load_at) {
    const int over = card.rows->needed_height(m.column_w) - m.column_h;
    if (over <= 0 || !card.photo_image) return shown;
    const int room = card.photo_image->sizeHint().height() - over;
    if (room >= MIN_PHOTO_HEIGHT) {
        QImage smaller = load_at(room);
        if (!smaller.isNull()) {
            card.photo_image->setPixmap(QPixmap::fromImage(smaller));
            card.fit.photo_shrunk = true;
            return smaller;
        }
    }
    delete card.photo.data();  // the column lets go of its row
    card.fit.photo_left_out = true;
    return {};
}

void give_up_lines(Card& card, const CardMeasures& m) {
    Column& rows = *card.rows;
    const std::pair<QLabel*, bool CardFit::*> texts[] = {
        {card.message.data(), &CardFit::message_cut}, {card.name.data(), &CardFit::name_cut}};
    for (const auto& [l, cut] : texts) {
        if (!l) continue;
        // A word wider than the column would be cut at its right edge without a sign.
        if (too_wide(l, l->text())) {
            l->setText(cut_to_lines(
                l, l->text(), std::max(1, wrapped_height(l, l->text()) / lines_height(l, 1))));
            card.fit.*cut = true;
        }
        if (rows.needed_height(m.column_w) <= m.column_h) continue;
        const int full = wrapped_height(l, l->text());
        int lines = 1;
        while (lines_height(l, lines + 1) <= full) ++lines;
        const int all_lines = lines;
        while (lines > 1 && rows.needed_height(m.column_w) > m.column_h) {
            l->setMaximumHeight(lines_height(l, --lines));
            // The row's own layout keeps the height it measured until told.
            if (QLayout* row = l->parentWidget()->layout()) row->invalidate();
        }
        if (lines < all_lines) {
            l->setText(cut_to_lines(l, l->text(), lines));
            card.fit.*cut = true;
        }
    }
}

}  // namespace brivatag
